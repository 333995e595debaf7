/*
 * Tests seal_records and vault_aad against libsodium directly: the layout of the associated data,
 * the plaintext being compact JSON in the document's key order, the nonce taken from the random
 * source, and the refusals for a failed source, invalid UTF-8 and oversized text. Because
 * VaultSealTest's CountingRandom starts at 0x33, the first draw fills the nonce with 0x33 bytes.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <array>
#include <string>

#include "logging_service/vault_fixture.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::SecretJson;

const std::string kRevision = "0123abcd-0123-abcd-0123-abcdef012345";

class VaultSealTest : public ::testing::Test {
 protected:
  VaultSealTest() { salt_.fill(0x5a); }

  std::array<unsigned char, 16> salt_{};
  common::SecureBytes key_ = common::SecureBytes(32, 0x11);
  CountingRandom random_{.next = 0x33};
};

TEST_F(VaultSealTest, AssociatedDataIsTheLabelThenRevisionThenSalt) {
  const auto aad = vault_aad(kRevision, salt_);
  // 117 = 65 label bytes + 36 revision characters + 16 salt bytes.
  ASSERT_EQ(aad.size(), 117u);
  // Four NUL-terminated ASCII parts make up the label.
  int terminators = 0;
  for (std::size_t i = 0; i < 65; ++i) {
    if (aad[i] == 0) ++terminators;
    else EXPECT_TRUE(aad[i] >= 0x20 && aad[i] < 0x7f) << i;
  }
  EXPECT_EQ(terminators, 4);
  // The label's last byte, at index 64, is its fourth terminator, so the revision starts right
  // after it.
  EXPECT_EQ(aad[64], 0);
  EXPECT_EQ(std::string(aad.begin() + 65, aad.begin() + 101), kRevision);
  EXPECT_TRUE(std::equal(salt_.begin(), salt_.end(), aad.begin() + 101));
}

TEST_F(VaultSealTest, SealsTheCompactTextUnderTheRevisionAndSalt) {
  const auto records = SecretJson::parse(R"({"schemaVersion": 3, "dailyLogs": [], "b": "é"})");
  auto sealed = seal_records(records, kRevision, salt_, key_, random_.source());
  ASSERT_TRUE(sealed.ok());
  EXPECT_EQ(sealed->salt, salt_);
  std::array<unsigned char, 24> expected_nonce;
  expected_nonce.fill(0x33);
  EXPECT_EQ(sealed->nonce, expected_nonce);

  // Opened with libsodium directly.
  const auto aad = vault_aad(kRevision, salt_);
  // The 16-byte tag follows the text in the ciphertext, so the plaintext is 16 bytes shorter.
  std::string text(sealed->ciphertext.size() - 16, '\0');
  ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(text.data()), nullptr, nullptr,
                                                       sealed->ciphertext.data(), sealed->ciphertext.size(), aad.data(),
                                                       aad.size(), sealed->nonce.data(), key_.data()),
            0);
  // No spaces, keys not sorted, and é kept as raw UTF-8 rather than escaped.
  EXPECT_EQ(text, "{\"schemaVersion\":3,\"dailyLogs\":[],\"b\":\"é\"}") << "in the document's own key order";
}

TEST_F(VaultSealTest, RefusesWhatCannotBeSealed) {
  CountingRandom broken{.broken = true};
  const auto records = SecretJson::parse(R"({"schemaVersion":3})");
  auto sealed = seal_records(records, kRevision, salt_, key_, broken.source());
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error(), Code::unavailable);

  SecretJson not_utf8 = SecretJson::object();
  // A lone 0xff byte is never valid UTF-8, so the document cannot become text.
  not_utf8["text"] = common::SecureString("\xff");
  sealed = seal_records(not_utf8, kRevision, salt_, key_, random_.source());
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error(), Code::invalid_data);
}

TEST_F(VaultSealTest, TheLargestDocumentSealsAndOneByteMoreDoesNot) {
  // A JSON string of n characters is n + 2 bytes of text.
  SecretJson records = common::SecureString(33'554'430, 'a');
  auto sealed = seal_records(records, kRevision, salt_, key_, random_.source());
  ASSERT_TRUE(sealed.ok());
  // 33,554,430 characters + 2 quotes = 33,554,432 bytes of text, plus the 16-byte tag =
  // 33,554,448, the largest ciphertext the database reads.
  EXPECT_EQ(sealed->ciphertext.size(), 33'554'448u);

  // One more character gives 33,554,433 bytes of text, which is refused.
  records.get_ref<common::SecureString&>().push_back('a');
  sealed = seal_records(records, kRevision, salt_, key_, random_.source());
  ASSERT_FALSE(sealed.ok());
  EXPECT_EQ(sealed.error(), Code::invalid_data);
}

}  // namespace
}  // namespace nimbrel::logging_service
