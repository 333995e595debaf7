/*
 * Checks derive_vault_key against a fixed known answer for a salt of 0, 1, 2, …, and checks that a
 * passphrase failing the rule is refused with invalid_data.
 */
#include "common/crypto/key.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>

namespace nimbrel::common::crypto {
namespace {

// sodium_bin2hex writes a terminating NUL, so the buffer needs 2n + 1 bytes. pop_back then removes
// that NUL.
std::string hex(const SecureBytes& bytes) {
  std::string text(bytes.size() * 2 + 1, '\0');
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  text.pop_back();
  return text;
}

TEST(DeriveVaultKey, MatchesTheKnownAnswer) {
  std::array<unsigned char, kSaltBytes> salt{};
  for (std::size_t i = 0; i < salt.size(); ++i) salt[i] = static_cast<unsigned char>(i);
  auto key = derive_vault_key("correct horse battery staple", salt);
  ASSERT_TRUE(key.ok());
  EXPECT_EQ(hex(*key), "0d1a3c6523c8f06e4e0af9c515aa5b5448cfebd6838f2d52c3d8b6ef8ddc3c2e");
}

TEST(DeriveVaultKey, RefusesAPassphraseOutsideTheRuleBeforeDeriving) {
  const std::array<unsigned char, kSaltBytes> salt{};
  auto key = derive_vault_key("too short", salt);
  ASSERT_FALSE(key.ok());
  EXPECT_EQ(key.error(), Code::invalid_data);
}

}  // namespace
}  // namespace nimbrel::common::crypto
