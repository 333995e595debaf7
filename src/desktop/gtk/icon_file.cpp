/*
 * Wraps the caller's RGBA pixels in a GdkPixbuf and saves them as a PNG, returning a failed Status
 * for bad dimensions or a failed write.
 */
#include "desktop/gtk/icon_file.hpp"

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <string>

namespace nimbrel::desktop::gtk {

common::Status write_icon_png(const std::vector<std::uint8_t>& rgba, int size, const std::filesystem::path& path) {
  const auto side = static_cast<std::size_t>(size);
  // Example: size 32 needs exactly 32 * 32 * 4 = 4096 bytes; a size of zero or less is rejected
  // before the byte count matters.
  if (size <= 0 || rgba.size() != side * side * 4) return common::fail("icon is not a square RGBA image");
  g_autoptr(GBytes) bytes = g_bytes_new(rgba.data(), rgba.size());
  // Rows are packed, four 8-bit channels with alpha, so the rowstride is size * 4.
  g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_bytes(bytes, GDK_COLORSPACE_RGB, TRUE, 8, size, size, size * 4);
  g_autoptr(GError) error = nullptr;
  if (!gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr)) {
    return common::fail("cannot write icon: " + std::string(error != nullptr ? error->message : "unknown error"));
  }
  return {};
}

}  // namespace nimbrel::desktop::gtk
