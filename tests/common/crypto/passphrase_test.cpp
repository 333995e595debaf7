/*
 * Table test of secret_acceptable. It needs at least 12 characters, counted as code points rather
 * than bytes: 12 four-byte characters pass and 11 fail. It allows at most 1024 bytes: 341
 * three-byte characters are 1023 bytes and pass, while 400 are 1200 and fail. It refuses text that
 * is all Unicode white space, while a zero-width space counts as content. It also refuses
 * malformed UTF-8.
 */
#include "common/crypto/passphrase.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbrel::common::crypto {
namespace {

// Concatenates the piece the given number of times. Zero times gives an empty string.
std::string repeat(std::string_view piece, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text += piece;
  return text;
}

struct Case {
  const char* name;
  std::string passphrase;
  bool acceptable;
};

TEST(SecretAcceptable, FollowsTheLengthAndWhiteSpaceRule) {
  const Case cases[] = {
      {"11 characters", "abcdefghijk", false},
      {"12 characters", "abcdefghijkl", true},
      {"12 spaces", std::string(12, ' '), false},
      {"11 spaces and one letter", std::string(11, ' ') + "x", true},
      {"white space of every kind", "\t\n\v\f\r \u0085\u00a0\u1680\u2000\u200a\u2028\u2029\u202f\u205f\u3000", false},
      {"white space around content counts as characters", "\u3000\u3000\u3000\u3000\u3000x\u3000\u3000\u3000\u3000\u3000\u3000", true},
      {"zero-width space is not white space", repeat("\u200b", 12), true},
      {"1024 bytes", std::string(1024, 'a'), true},
      {"1025 bytes", std::string(1025, 'a'), false},
      {"400 three-byte characters", repeat("\u20ac", 400), false},
      {"341 three-byte characters", repeat("\u20ac", 341), true},
      {"12 four-byte characters", repeat("\U0001F600", 12), true},
      {"11 four-byte characters", repeat("\U0001F600", 11), false},
      {"malformed UTF-8", std::string(12, 'a') + "\xc0\xaf", false},
  };
  for (const Case& c : cases) EXPECT_EQ(secret_acceptable(c.passphrase), c.acceptable) << c.name;
}

}  // namespace
}  // namespace nimbrel::common::crypto
