/*
 * Decompresses one embedded asset in a single call into a buffer sized from the asset table.
 */
#include "desktop/gtk/brotli.hpp"

#include <brotli/decode.h>

namespace nimbrel::desktop::gtk {

common::Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed,
                                                            std::size_t plain_size) {
  // One byte of headroom tells "exactly plain_size" apart from "longer than recorded".
  std::vector<std::uint8_t> plain(plain_size + 1);
  std::size_t decoded = plain.size();
  if (BrotliDecoderDecompress(compressed.size(), compressed.data(), &decoded, plain.data()) !=
      BROTLI_DECODER_RESULT_SUCCESS) {
    return common::fail("corrupt or oversized brotli stream");
  }
  // Example with plain_size 100: a 90-byte stream fails here, a 101-byte one fills the whole
  // buffer and also fails here, and a longer one fails in the decoder for lack of room.
  if (decoded != plain_size) return common::fail("decompressed size does not match the asset table");
  plain.resize(plain_size);
  return plain;
}

}  // namespace nimbrel::desktop::gtk
