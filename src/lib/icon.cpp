/*
 * Decodes the embedded PNG into RGBA bytes with libpng's simplified API; an empty icon comes back
 * when reading fails or the image is not square.
 */
#include "lib/icon.hpp"

#include <png.h>

#include "lib/icon_png.hpp"

namespace nimbrel::lib {

desktop::Icon default_icon() {
  const auto bytes = icon_png();
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()) == 0) return {};
  // Set after the header read, so libpng converts any stored format to RGBA.
  image.format = PNG_FORMAT_RGBA;
  if (image.width != image.height) {
    png_image_free(&image);
    return {};
  }
  std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return {};
  return {.size = static_cast<int>(image.width), .rgba = std::move(rgba)};
}

}  // namespace nimbrel::lib
