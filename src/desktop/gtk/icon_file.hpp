#pragma once
// The application icon as a PNG file, for the desktop services that take a path rather than
// pixels (the tray indicator, the notification server).
#include <cstdint>
#include <filesystem>
#include <vector>

#include "common/result.hpp"

namespace nimbrel::desktop::gtk {

// Writes the square RGBA image `rgba` of `size` pixels a side to `path` as a PNG.
common::Status write_icon_png(const std::vector<std::uint8_t>& rgba, int size, const std::filesystem::path& path);

}  // namespace nimbrel::desktop::gtk
