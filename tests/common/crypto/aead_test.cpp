/*
 * Tests aead_seal and aead_open: round trips for empty and non-empty text, a sealed size of text
 * plus kTagBytes, Code::authentication for any change to the ciphertext, nonce, associated data or
 * key, and Code::failed for a key of the wrong size.
 */
#include "common/crypto/aead.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string_view>
#include <vector>

namespace nimbrel::common::crypto {
namespace {

std::span<const unsigned char> bytes_of(std::string_view text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

class AeadTest : public ::testing::Test {
 protected:
  SecureBytes key_ = SecureBytes(32, 0x42);
  // Only the first three bytes are set. The rest of the nonce is zero.
  std::array<unsigned char, kNonceBytes> nonce_{1, 2, 3};
  std::vector<unsigned char> aad_ = {'h', 'e', 'a', 'd'};
};

TEST_F(AeadTest, SealedTextIsCiphertextThenTagAndOpensAgain) {
  for (std::string_view text : {std::string_view(), std::string_view("{\"schemaVersion\":3}")}) {
    auto sealed = aead_seal(bytes_of(text), key_, nonce_, aad_);
    ASSERT_TRUE(sealed.ok());
    EXPECT_EQ(sealed->size(), text.size() + kTagBytes);
    auto opened = aead_open(*sealed, key_, nonce_, aad_);
    ASSERT_TRUE(opened.ok());
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(opened->data()), opened->size()), text);
  }
}

TEST_F(AeadTest, AnyChangeFailsAuthentication) {
  auto sealed = aead_seal(bytes_of("records"), key_, nonce_, aad_);
  ASSERT_TRUE(sealed.ok());

  auto flipped = *sealed;
  flipped[0] ^= 1;
  auto other_nonce = nonce_;
  other_nonce[23] ^= 1;
  auto other_aad = aad_;
  other_aad[3] ^= 1;
  SecureBytes other_key(32, 0x43);
  // Shorter than one tag, so it cannot even hold the tag. It must still report authentication
  // rather than another code.
  const std::vector<unsigned char> too_short(kTagBytes - 1);

  const auto expect_authentication = [](const Result<SecureBytes, Code>& opened) {
    ASSERT_FALSE(opened.ok());
    EXPECT_EQ(opened.error(), Code::authentication);
  };
  expect_authentication(aead_open(flipped, key_, nonce_, aad_));
  expect_authentication(aead_open(*sealed, key_, other_nonce, aad_));
  expect_authentication(aead_open(*sealed, key_, nonce_, other_aad));
  expect_authentication(aead_open(*sealed, other_key, nonce_, aad_));
  expect_authentication(aead_open(too_short, key_, nonce_, aad_));
}

TEST_F(AeadTest, AKeyOfTheWrongSizeFails) {
  // 31 bytes is refused before any sealing, with failed rather than authentication.
  const SecureBytes short_key(31);
  auto sealed = aead_seal(bytes_of("records"), short_key, nonce_, aad_);
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error(), Code::failed);
}

}  // namespace
}  // namespace nimbrel::common::crypto
