/*
 * Compresses text with Brotli at default quality and window, into a buffer first sized by
 * BrotliEncoderMaxCompressedSize and then shrunk to the size the encoder wrote, so tests can build
 * input for the decoder.
 */
#pragma once
#include <brotli/encode.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace nimbrel::testing {

inline std::vector<std::uint8_t> brotli(std::string_view plain) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(plain.size()));
  std::size_t size = out.size();
  BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, plain.size(),
                        reinterpret_cast<const std::uint8_t*>(plain.data()), &size, out.data());
  out.resize(size);
  return out;
}

}  // namespace nimbrel::testing
