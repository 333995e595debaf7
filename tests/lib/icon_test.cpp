#include "lib/icon.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

namespace nimbrel::lib {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// The embedded rendering is the drawing in packaging/icons: a dial on a transparent square with
// the 12:00 to 20:00 window marked and the hand at midnight.
TEST(DefaultIcon, IsTheDialDecodedFromTheEmbeddedPng) {
  const desktop::Icon icon = default_icon();
  ASSERT_EQ(icon.size, 32);
  ASSERT_EQ(icon.rgba.size(), 32u * 32u * 4u);
  const auto at = [&](int x, int y) {
    const auto* p = &icon.rgba[static_cast<std::size_t>((y * 32 + x) * 4)];
    return Rgba{p[0], p[1], p[2], p[3]};
  };
  const struct {
    const char* where;
    int x, y;
    Rgba colour;
  } cases[] = {
      {"corner, outside the dial", 0, 0, {0, 0, 0, 0}},
      {"ring at twelve", 15, 1, {0x2c, 0x3e, 0x50, 0xff}},
      {"window at 16:00", 6, 21, {0xe0, 0x8a, 0x2e, 0xff}},
      {"face at 06:00", 26, 15, {0xf7, 0xf4, 0xec, 0xff}},
      {"hand", 15, 10, {0x2c, 0x3e, 0x50, 0xff}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.where);
    const Rgba pixel = at(c.x, c.y);
    if (c.colour[3] == 0) {
      EXPECT_EQ(pixel[3], 0);
    } else {
      EXPECT_EQ(pixel, c.colour);
    }
  }
}

}  // namespace
}  // namespace nimbrel::lib
