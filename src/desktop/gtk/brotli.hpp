#pragma once
// Decompression of the embedded assets, which are stored Brotli-compressed: WebKit ignores
// Content-Encoding on custom schemes, so the layer serves them plain.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "common/result.hpp"

namespace nimbrel::desktop::gtk {

// The plain bytes, which must be exactly `plain_size` long; the error says why not.
common::Result<std::vector<std::uint8_t>> brotli_decompress(std::span<const std::uint8_t> compressed,
                                                            std::size_t plain_size);

}  // namespace nimbrel::desktop::gtk
