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
  bool ended = false;  // the member's end, its checksum and length checked by zlib
  bool failed = false;
  std::span<const std::uint8_t> input;
  std::size_t consumed = 0;  // input bytes handed to zlib so far
  std::uint64_t produced = 0;
  std::uint64_t cap = 0;

  // One call of inflate into `out`; answers the bytes it produced.
  std::size_t step(std::span<std::uint8_t> out) {
    if (z.avail_in == 0 && consumed < input.size()) {
      std::size_t chunk = std::min<std::size_t>(input.size() - consumed, UINT_MAX);
      z.next_in = const_cast<Bytef*>(input.data() + consumed);  // zlib's API is not const
      z.avail_in = static_cast<uInt>(chunk);
      consumed += chunk;
    }
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    int status = inflate(&z, Z_NO_FLUSH);
    std::size_t got = out.size() - z.avail_out;
    if (status == Z_STREAM_END) {
      ended = true;
      // One member only: a second member or trailing bytes are not part of a package we made.
      if (z.avail_in != 0 || consumed < input.size()) failed = true;
    } else if (status == Z_BUF_ERROR && z.avail_in == 0 && consumed == input.size()) {
      failed = true;  // the member stops before its end
    } else if (status != Z_OK && status != Z_BUF_ERROR) {
      failed = true;
    }
    return got;
  }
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
    std::uint64_t room = std::min<std::uint64_t>({out.size() - filled, s.cap - s.produced, UINT_MAX});
    std::size_t got = s.step(out.subspan(filled, static_cast<std::size_t>(room)));
    filled += got;
    s.produced += got;
  }
  if (s.failed) return fail(Code::invalid_package);
  return filled;
}

common::Result<void, Code> GzipReader::finish() {
  Stream& s = *stream_;
  std::array<std::uint8_t, 16384> scratch;
  for (;;) {
    auto got = read(scratch);
    if (!got) return fail(got.error());
    if (*got < scratch.size()) break;
  }
  // Stopped at the cap: the member must end right there, its trailer checked like any other; a
  // byte more means the stream was cut, not complete.
  std::array<std::uint8_t, 1> beyond;
  while (!s.ended && !s.failed) {
    if (s.step(beyond) > 0) s.failed = true;
  }
  if (s.failed) return fail(Code::invalid_package);
  return {};
}

}  // namespace nimbrel::desktop_updates
