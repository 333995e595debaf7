/*
 * Tests fresh_token, which turns one 16-byte draw into 32 lowercase hex digits grouped 8-4-4-4-12
 * by dashes, with no digit forced, and reports unavailable when the source fails.
 */
#include <gtest/gtest.h>

#include <array>
#include <set>
#include <string>

#include "logging_service/vault_fixture.hpp"

namespace nimbrel::logging_service {
namespace {

TEST(FreshToken, WritesTheBytesAsDrawnInGroupsOfHexDigits) {
  std::uint8_t draw = 0;
  auto token = fresh_token([&draw](std::span<unsigned char> out) {
    for (unsigned char& byte : out) byte = static_cast<unsigned char>(0xa0 + draw++);
    return true;
  });
  ASSERT_TRUE(token.ok());
  EXPECT_EQ(*token, "a0a1a2a3-a4a5-a6a7-a8a9-aaabacadaeaf");
}

TEST(FreshToken, KeepsNoFixedDigitWhereAUuidHasItsVersion) {
  // Every byte value at every position: a token that forced version or variant bits would miss
  // digits at those positions.
  CountingRandom random;
  std::array<std::set<char>, 36> seen;
  // CountingRandom gives draw n all bytes equal to n, so 256 draws put every high and low nibble
  // value at every digit position.
  for (int draw = 0; draw < 256; ++draw) {
    auto token = fresh_token(random.source());
    ASSERT_TRUE(token.ok());
    ASSERT_EQ(token->size(), 36u);
    for (std::size_t i = 0; i < token->size(); ++i) seen[i].insert((*token)[i]);
  }
  for (std::size_t i = 0; i < seen.size(); ++i) {
    // Dashes sit at 8, 13, 18 and 23; every other position must have shown all 16 digits.
    const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
    EXPECT_EQ(seen[i].size(), dash ? 1u : 16u) << "position " << i;
  }
}

TEST(FreshToken, AFailedRandomSourceIsUnavailable) {
  CountingRandom random{.broken = true};
  auto token = fresh_token(random.source());
  ASSERT_FALSE(token.ok());
  EXPECT_EQ(token.error(), common::Code::unavailable);
}

TEST(FreshToken, SystemDrawsDiffer) {
  const auto random = common::crypto::system_random();
  EXPECT_NE(*fresh_token(random), *fresh_token(random));
}

}  // namespace
}  // namespace nimbrel::logging_service
