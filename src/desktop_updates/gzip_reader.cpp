#include "desktop_updates/gzip_reader.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>

namespace nimbrel::desktop_updates {

using common::Code;
using common::fail;

struct GzipReader::Stream {
  z_stream z{};
  bool initialised = false;
  bool ended = false;
  bool failed = false;
  std::span<const std::uint8_t> input;
  std::size_t consumed = 0;  // input bytes handed to zlib so far
  std::uint64_t produced = 0;
  std::uint64_t cap = 0;
};

GzipReader::GzipReader(std::span<const std::uint8_t> compressed, std::uint64_t cap) : stream_(std::make_unique<Stream>()) {
  stream_->input = compressed;
  stream_->cap = cap;
  // 16 + MAX_WBITS: a gzip wrapper (RFC 1952) and nothing else.
  stream_->initialised = inflateInit2(&stream_->z, 16 + MAX_WBITS) == Z_OK;
  stream_->failed = !stream_->initialised;
}

GzipReader::~GzipReader() {
  if (stream_->initialised) inflateEnd(&stream_->z);
}

common::Result<std::size_t, Code> GzipReader::read(std::span<std::uint8_t> out) {
  Stream& s = *stream_;
  std::size_t filled = 0;
  while (filled < out.size() && !s.ended && !s.failed && s.produced < s.cap) {
    if (s.z.avail_in == 0 && s.consumed < s.input.size()) {
      std::size_t chunk = std::min<std::size_t>(s.input.size() - s.consumed, UINT_MAX);
      s.z.next_in = const_cast<Bytef*>(s.input.data() + s.consumed);  // zlib's API is not const
      s.z.avail_in = static_cast<uInt>(chunk);
      s.consumed += chunk;
    }
    std::uint64_t room = std::min<std::uint64_t>({out.size() - filled, s.cap - s.produced, UINT_MAX});
    s.z.next_out = out.data() + filled;
    s.z.avail_out = static_cast<uInt>(room);
    int status = inflate(&s.z, Z_NO_FLUSH);
    std::size_t got = static_cast<std::size_t>(room - s.z.avail_out);
    filled += got;
    s.produced += got;
    if (status == Z_STREAM_END) {
      s.ended = true;
      // One member only: a second member or trailing bytes are not part of a package we made.
      if (s.z.avail_in != 0 || s.consumed < s.input.size()) s.failed = true;
    } else if (status == Z_BUF_ERROR && s.z.avail_in == 0 && s.consumed == s.input.size()) {
      s.failed = true;  // the member stops before its end
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      s.failed = true;
    }
  }
  if (s.failed) return fail(Code::invalid_package);
  return filled;
}

common::Result<void, Code> GzipReader::finish() {
  std::array<std::uint8_t, 16384> scratch;
  for (;;) {
    auto got = read(scratch);
    if (!got) return fail(got.error());
    if (*got < scratch.size()) return {};
  }
}

}  // namespace nimbrel::desktop_updates
