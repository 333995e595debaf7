#pragma once
// Our own strict reader of tar headers (ustar, GNU and pax), over a decompressed stream. Every
// entry comes out with the type its header names: contiguous files, hard links and the other
// special types are reported as such, never folded into "regular". Long-name and pax headers are
// consumed and applied to the entry they describe; they are not entries.
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "desktop_updates/gzip_reader.hpp"

namespace nimbrel::desktop_updates {

enum class EntryType {
  regular,           // '0' or NUL
  hard_link,         // '1'
  symbolic_link,     // '2'
  character_device,  // '3'
  block_device,      // '4'
  directory,         // '5'
  fifo,              // '6'
  contiguous,        // '7'
  other,             // any other type, and sparse files described by pax records
};

struct TarEntry {
  std::string path;                  // as stored: pax "path", else a GNU long name, else prefix/name
  EntryType type = EntryType::other;
  char type_flag = 0;
  std::optional<std::uint64_t> mode;  // nullopt when the field cannot be read
  std::uint64_t size = 0;            // content bytes that follow the header
};

class TarWalker {
 public:
  explicit TarWalker(GzipReader& source) : source_(source) {}

  // The next entry (skipping any unread content of the last one); nullopt after the two zero
  // blocks that end the archive and the clean end of the compressed stream. A bad checksum,
  // magic or number field, a malformed extended header, content too long to skip (its size and
  // padding beyond 2^64) or an archive cut short answer Code::invalid_package.
  common::Result<std::optional<TarEntry>, common::Code> next();

  // Reads the current entry's content into `out`; answers 0 once all of it has been read.
  common::Result<std::size_t, common::Code> read_content(std::span<std::uint8_t> out);

 private:
  common::Result<void, common::Code> read_exact(std::span<std::uint8_t> out);
  common::Result<void, common::Code> skip_rest();
  common::Result<std::vector<std::uint8_t>, common::Code> read_extended(std::uint64_t size);

  GzipReader& source_;
  std::uint64_t remaining_ = 0;  // content of the current entry not yet read
  std::uint64_t padding_ = 0;    // zero bytes that complete its last block
  bool ended_ = false;
  std::map<std::string, std::string> global_records_;
};

// One tar number field: octal digits (leading spaces, then NUL or space terminators) or GNU
// base-256. Negative, empty, overflowing or stray characters answer nullopt.
std::optional<std::uint64_t> read_tar_number(std::span<const std::uint8_t> field);

}  // namespace nimbrel::desktop_updates
