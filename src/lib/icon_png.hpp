#pragma once
// The window icon as PNG bytes, rendered at build time from packaging/icons (cmake/icon_table.cmake
// writes the definition).
#include <cstdint>
#include <span>

namespace nimbrel::lib {

std::span<const std::uint8_t> icon_png();

}  // namespace nimbrel::lib
