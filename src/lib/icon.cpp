#include "lib/icon.hpp"

#include <cmath>
#include <numbers>

namespace nimbrel::lib {
namespace {

struct Rgba {
  std::uint8_t r, g, b, a;
};

constexpr Rgba kFace{0xf7, 0xf4, 0xec, 0xff};
constexpr Rgba kRing{0x2c, 0x3e, 0x50, 0xff};
constexpr Rgba kWindow{0xe0, 0x8a, 0x2e, 0xff};
constexpr Rgba kHand{0x2c, 0x3e, 0x50, 0xff};

}  // namespace

desktop::Icon default_icon() {
  constexpr int kSize = 32;
  constexpr double kCentre = (kSize - 1) / 2.0;
  desktop::Icon icon{.size = kSize, .rgba = std::vector<std::uint8_t>(kSize * kSize * 4, 0)};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const double dx = x - kCentre;
      const double dy = y - kCentre;
      const double radius = std::hypot(dx, dy);
      // Angle clockwise from twelve o'clock, in hours of a 24-hour dial.
      double hours = std::atan2(dx, -dy) / (2 * std::numbers::pi) * 24;
      if (hours < 0) hours += 24;
      Rgba colour{0, 0, 0, 0};
      if (radius <= 15.5 && radius > 13.0) {
        colour = kRing;
      } else if (radius <= 13.0 && radius > 9.0 && hours >= 12 && hours < 20) {
        colour = kWindow;  // a 12:00 to 20:00 eating window
      } else if (radius <= 13.0) {
        colour = kFace;
        const bool on_hand = std::abs(dx) < 1.0 && dy < 0 && dy > -9.0;
        if (on_hand || radius < 1.6) colour = kHand;
      }
      auto* pixel = &icon.rgba[(y * kSize + x) * 4];
      pixel[0] = colour.r;
      pixel[1] = colour.g;
      pixel[2] = colour.b;
      pixel[3] = colour.a;
    }
  }
  return icon;
}

}  // namespace nimbrel::lib
