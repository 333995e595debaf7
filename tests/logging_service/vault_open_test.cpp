/*
 * Tests open_records, which takes a stored vault row and a key and returns the decrypted records
 * document, plus one write-then-read pass through the database file. VaultOpenTest builds rows two
 * ways: sealed_meta through seal_records, as the vault seals, and meta_holding by sealing
 * arbitrary text with aead_seal under vault_aad, so the document checks are reached behind a valid
 * tag. The cases show that opening needs the same revision, salt, nonce and key used for sealing,
 * and that the plaintext must be a supported records document.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/crypto/aead.hpp"
#include "logging/record_documents.hpp"
#include "logging_service/vault_fixture.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::SecretJson;
using testing::kMay1Noon;

class VaultOpenTest : public ::testing::Test {
 protected:
  VaultOpenTest() { salt_.fill(0x5a); }

  SecretJson records() const {
    SecretJson value = testing::empty_records();
    value["dailyLogs"].push_back(testing::daily_log(testing::record_id(1), "2024-04-30"));
    return value;
  }

  VaultMeta sealed_meta(const SecretJson& value) {
    auto sealed = seal_records(value, revision_, salt_, key_, random_.source());
    EXPECT_TRUE(sealed.ok());
    // vault_aad takes only the revision and salt, so any 36-character epoch serves.
    return VaultMeta{revision_, std::string(36, 'e'), std::move(sealed).value()};
  }

  // A row holding any plaintext, sealed as the vault seals.
  VaultMeta meta_holding(std::string_view text) {
    VaultMeta meta{revision_, std::string(36, 'e'), Sealed{salt_, {}, {}}};
    const std::span<const unsigned char> bytes(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // Using vault_aad over the same revision and salt lets the tag check pass, so open_records
    // goes on to the document checks.
    meta.sealed->ciphertext = common::crypto::aead_seal(bytes, key_, meta.sealed->nonce, vault_aad(revision_, salt_)).value();
    return meta;
  }

  std::string revision_ = "0123abcd-0123-abcd-0123-abcdef012345";
  std::array<unsigned char, 16> salt_{};
  common::SecureBytes key_ = common::SecureBytes(32, 0x11);
  CountingRandom random_;
};

TEST_F(VaultOpenTest, ARowWithoutSealedColumnsIsLocked) {
  auto opened = open_records(VaultMeta{revision_, revision_, std::nullopt}, key_, kMay1Noon);
  ASSERT_FALSE(opened.ok());
  EXPECT_EQ(opened.error(), Code::locked);
}

TEST_F(VaultOpenTest, OpensOnlyUnderTheRevisionSaltNonceAndKeyItWasSealedWith) {
  const VaultMeta meta = sealed_meta(records());
  auto opened = open_records(meta, key_, kMay1Noon);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, records());

  struct Change {
    const char* name;
    void (*apply)(VaultMeta&);
  };
  // Each change alters one input bound into the tag: the revision and salt through the associated
  // data, the nonce, or the ciphertext and tag bytes.
  const Change changes[] = {
      {"another revision", [](VaultMeta& m) { m.revision[0] = 'f'; }},
      {"another salt", [](VaultMeta& m) { m.sealed->salt[15] ^= 1; }},
      {"another nonce", [](VaultMeta& m) { m.sealed->nonce[0] ^= 1; }},
      {"a flipped ciphertext byte", [](VaultMeta& m) { m.sealed->ciphertext[3] ^= 0x80; }},
      {"a flipped tag byte", [](VaultMeta& m) { m.sealed->ciphertext.back() ^= 1; }},
  };
  for (const Change& change : changes) {
    // A fresh copy for each change, so each failure comes from that one change alone.
    VaultMeta altered = meta;
    change.apply(altered);
    auto result = open_records(altered, key_, kMay1Noon);
    ASSERT_FALSE(result.ok()) << change.name;
    EXPECT_EQ(result.error(), Code::authentication) << change.name;
  }
  // A key differing in every byte must fail the same way as altered data.
  auto wrong_key = open_records(meta, common::SecureBytes(32, 0x12), kMay1Noon);
  ASSERT_FALSE(wrong_key.ok());
  EXPECT_EQ(wrong_key.error(), Code::authentication);
}

TEST_F(VaultOpenTest, ChecksTheDecryptedDocument) {
  struct Case {
    const char* text;
    Code code;
  };
  // Only schemaVersion 4 and above, up to the largest 64-bit value, is refused as newer; 3 with no
  // other members, a float, a negative number and an array are malformed.
  const Case cases[] = {
      {"not json", Code::invalid_data},
      {R"({"schemaVersion":4,"anything":"else"})", Code::protected_version},
      {R"({"schemaVersion":18446744073709551615})", Code::protected_version},
      {R"({"schemaVersion":3})", Code::invalid_data},
      {R"({"schemaVersion":4.0})", Code::invalid_data},
      {R"({"schemaVersion":-4})", Code::invalid_data},
      {R"([4])", Code::invalid_data},
  };
  for (const Case& c : cases) {
    auto opened = open_records(meta_holding(c.text), key_, kMay1Noon);
    ASSERT_FALSE(opened.ok()) << c.text;
    EXPECT_EQ(opened.error(), c.code) << c.text;
  }
}

TEST_F(VaultOpenTest, AVersionTwoDocumentOpensAsVersionThree) {
  // A version 2 document is upgraded on opening and must equal the empty version 3 document.
  auto opened = open_records(meta_holding(R"({"schemaVersion":2,"dailySessions":[],"fastingSessions":[],"entries":[]})"),
                             key_, kMay1Noon);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, testing::empty_records());
}

class VaultRoundTripTest : public VaultTest {};

TEST_F(VaultRoundTripTest, ADocumentWrittenInATransactionReadsBackFromTheFile) {
  const std::string revision(36, 'a'), epoch(36, 'b');
  const common::SecureBytes key(32, 0x21);
  std::array<unsigned char, 16> salt{};
  salt.fill(0x77);
  SecretJson records = testing::empty_records();
  records["dailyLogs"].push_back(testing::daily_log(testing::record_id(2), "2024-05-01"));
  {
    common::sqlite::Database db = open_ok();
    common::sqlite::Transaction transaction(db);
    ASSERT_TRUE(transaction.began());
    ASSERT_TRUE(read_vault_meta(db).ok());
    auto sealed = seal_records(records, revision, salt, key, random_.source());
    ASSERT_TRUE(sealed.ok());
    ASSERT_TRUE(write_vault(db, revision, epoch, *sealed).ok());
    ASSERT_TRUE(transaction.commit());
  }
  // A new connection reads from the file, so the check covers only what was committed.
  common::sqlite::Database db = open_ok();
  auto meta = read_vault_meta(db);
  ASSERT_TRUE(meta.ok());
  auto opened = open_records(*meta, key, kMay1Noon);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, records);
}

}  // namespace
}  // namespace nimbrel::logging_service
