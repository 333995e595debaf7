#pragma once
// Streams the decompressed bytes of one gzip member held in memory, through a cap: bytes past the
// cap read as the end of the stream, so a small hostile package cannot make endless work. The
// stream only counts as complete where the member ends (finish), never at the cap.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop_updates {

class GzipReader {
 public:
  GzipReader(std::span<const std::uint8_t> compressed, std::uint64_t cap);
  ~GzipReader();
  GzipReader(const GzipReader&) = delete;
  GzipReader& operator=(const GzipReader&) = delete;

  // Fills `out` as far as the stream goes: a short count means the end or the cap was reached.
  // A corrupt or truncated stream, or bytes after the member, answer Code::invalid_package.
  common::Result<std::size_t, common::Code> read(std::span<std::uint8_t> out);

  // Reads whatever is left, so that the member's end, checksum and length are checked. A member
  // that goes on past the cap answers Code::invalid_package, like a corrupt one.
  common::Result<void, common::Code> finish();

 private:
  struct Stream;
  std::unique_ptr<Stream> stream_;
};

}  // namespace nimbrel::desktop_updates
