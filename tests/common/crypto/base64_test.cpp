/*
 * Tests base64_encode against the standard alphabet with padding, round-trips each length from 0
 * to 9 through the strict decoder, and checks that non-canonical text is refused.
 */
#include "common/crypto/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel::common::crypto {
namespace {

std::vector<unsigned char> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, EncodesStandardPaddedText) {
  EXPECT_EQ(base64_encode(bytes_of("")), "");
  EXPECT_EQ(base64_encode(bytes_of("f")), "Zg==");
  EXPECT_EQ(base64_encode(bytes_of("fo")), "Zm8=");
  EXPECT_EQ(base64_encode(bytes_of("foo")), "Zm9v");
  EXPECT_EQ(base64_encode(std::vector<unsigned char>{0xfb, 0xff}), "+/8=");
}

TEST(Base64, DecodesEveryLengthBackToItsBytes) {
  std::vector<unsigned char> bytes;
  // Lengths 0 to 9 cover each of the three padding cases several times. The bytes from 0xf0 upward
  // have their high bits set.
  for (int i = 0; i < 10; ++i) {
    auto decoded = base64_decode_strict(base64_encode(bytes));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, bytes);
    bytes.push_back(static_cast<unsigned char>(0xf0 + i));
  }
}

// Example: one byte needs only the top two bits of the second character. 'g' has its low four bits
// zero, while 'h' ends in 0001, so "Zh==" is refused.
TEST(Base64, RefusesNonCanonicalText) {
  for (const char* text : {
           "Zg",      // padding missing
           "Zg=",     // padding short
           "Zg===",   // padding too long
           "Zh==",    // leftover bits not zero
           "Zm9=",    // leftover bits not zero
           "Zm9v\n",  // line break
           "Zm 9v",   // space
           "Zm9v====",
           "Z===",
           "Zm-_",    // URL-safe alphabet
           "Zg==Zg==",
       }) {
    EXPECT_FALSE(base64_decode_strict(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace nimbrel::common::crypto
