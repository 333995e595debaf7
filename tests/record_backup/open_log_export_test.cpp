/*
 * Tests open_log_export and open_log_export_with_key. Both authenticate and decrypt a container,
 * check the document's schemaVersion against the header, and validate the document. SetUpTestSuite
 * builds one real export and derives one key from a fixed salt, since each derivation is costly.
 * crafted then seals any plaintext under that salt and key, so a header and a document can be made
 * to disagree without deriving again. Refusals are asserted by Code: authentication for a wrong
 * key or an altered byte, and invalid_data or protected_version for what the header or document
 * says.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "common/crypto/aead.hpp"
#include "common/crypto/key.hpp"
#include "common/crypto/random.hpp"
#include "logging/record_documents.hpp"
#include "record_backup/export_container.hpp"

namespace nimbrel::record_backup {
namespace {

using common::Code;
using common::SecretJson;
using testing::kMay1Noon;

constexpr char kPassphrase[] = "correct horse battery staple";

// Each opening derives a key (64 MiB, a fraction of a second), so the containers are made once.
class OpenLogExportTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    auto exported = encrypt_log_export(records(), kPassphrase, common::crypto::system_random());
    ASSERT_TRUE(exported.ok());
    // container_ carries a random salt, so only the passphrase opens it. salt_ and key_ exist for
    // crafted.
    container_ = decode_log_export(*exported).value();
    salt_.fill(0x10);
    // Sixteen bytes of 0x10. key_ opens only containers whose salt is salt_, that is, crafted
    // ones.
    key_ = common::crypto::derive_vault_key(kPassphrase, salt_).value();
  }

  static SecretJson records() {
    SecretJson value = testing::empty_records();
    value["dailyLogs"].push_back(testing::daily_log(testing::record_id(1), "2024-04-30"));
    return value;
  }

  // A container with any header version and plaintext, sealed under the suite's salt and key.
  static std::vector<unsigned char> crafted(std::uint8_t version, std::string_view text) {
    const std::array<unsigned char, 11> header = {'N', 'B', 'R', 'L', 'L', 'O', 'G', 0x00, 0x01, version, 0x01};
    // Only the first nonce byte is 9 and the other 23 are zero. Any fixed nonce will do for these
    // tests.
    const std::array<unsigned char, 24> nonce{9};
    std::vector<unsigned char> bytes(51);
    // Each std::copy returns the end of what it wrote, so the nested calls place the header at 0,
    // the salt at 11 and the nonce at 27, filling all 51 bytes.
    std::copy(nonce.begin(), nonce.end(), std::copy(salt_.begin(), salt_.end(), std::copy(header.begin(), header.end(), bytes.begin())));
    const std::span<const unsigned char> plaintext(reinterpret_cast<const unsigned char*>(text.data()), text.size());
    // The 51-byte prefix is passed as associated data, matching the writer, so the opener's
    // authentication accepts it.
    const auto sealed = common::crypto::aead_seal(plaintext, key_, nonce, bytes).value();
    bytes.insert(bytes.end(), sealed.begin(), sealed.end());
    return bytes;
  }

  static void expect_refused(std::span<const unsigned char> container, std::string_view passphrase, Code code,
                             const char* name) {
    // kMay1Noon is the current time handed to the opener for validating the document.
    auto opened = open_log_export(container, passphrase, kMay1Noon);
    ASSERT_FALSE(opened.ok()) << name;
    EXPECT_EQ(opened.error(), code) << name;
  }

  static inline std::vector<unsigned char> container_;
  static inline std::array<unsigned char, 16> salt_{};
  static inline common::SecureBytes key_;
};

TEST_F(OpenLogExportTest, RoundTripsWithTheSamePassphrase) {
  auto opened = open_log_export(container_, kPassphrase, kMay1Noon);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, records());
}

TEST_F(OpenLogExportTest, AnyAlteredByteOrAnotherPassphraseFailsAuthentication) {
  // Salt, nonce, ciphertext and tag.
  for (std::size_t at : {std::size_t{11}, std::size_t{50}, std::size_t{51}, container_.size() - 1}) {
    auto altered = container_;
    altered[at] ^= 0x01;
    expect_refused(altered, kPassphrase, Code::authentication, ("byte " + std::to_string(at)).c_str());
  }
  // The passphrase differs only by one trailing letter.
  expect_refused(container_, "correct horse battery stapler", Code::authentication, "another passphrase");
}

TEST_F(OpenLogExportTest, AVersionTwoExportOpensAsVersionThree) {
  auto exported = encrypt_log_export(testing::empty_version2_records(), kPassphrase, common::crypto::system_random());
  ASSERT_TRUE(exported.ok());
  auto container = decode_log_export(*exported);
  ASSERT_TRUE(container.ok());
  // A version-2 document is written with 2 in byte 9. Opening it yields the empty version-3
  // records, so the opener converts it.
  EXPECT_EQ((*container)[9], 0x02);
  auto opened = open_log_export(*container, kPassphrase, kMay1Noon);
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(*opened, testing::empty_records());
}

TEST_F(OpenLogExportTest, TheDocumentMustAgreeWithItsHeaderAndBeValid) {
  const std::string version3 = R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[],"dailyLogs":[]})";
  // The header says 2 but the document says 3: invalid_data. A document newer than its header is
  // protected_version instead.
  expect_refused(crafted(2, version3), kPassphrase, Code::invalid_data, "header 2, document 3");
  expect_refused(crafted(3, R"({"schemaVersion":4})"), kPassphrase, Code::protected_version, "document 4");
  expect_refused(crafted(3, R"({"dailyLogs":[]})"), kPassphrase, Code::invalid_data, "no schemaVersion");
  expect_refused(crafted(3, "{"), kPassphrase, Code::invalid_data, "not JSON");
  // A schemaVersion alone decrypts and parses but fails validation.
  expect_refused(crafted(3, R"({"schemaVersion":3})"), kPassphrase, Code::invalid_data, "invalid document");
}

TEST_F(OpenLogExportTest, TheKeyDerivedFromTheSaltOpensAsThePassphraseDoes) {
  const std::string version3 = R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[],"dailyLogs":[]})";
  const auto container = crafted(3, version3);
  auto with_key = open_log_export_with_key(container, key_, kMay1Noon);
  ASSERT_TRUE(with_key.ok());
  EXPECT_EQ(*with_key, open_log_export(container, kPassphrase, kMay1Noon).value());
  // Thirty-two bytes of 0x01 is the right length but the wrong key, so this fails authentication.
  auto other = open_log_export_with_key(container, common::SecureBytes(32, 0x01), kMay1Noon);
  ASSERT_FALSE(other.ok());
  EXPECT_EQ(other.error(), Code::authentication);
}

TEST_F(OpenLogExportTest, RefusesBeforeDerivingWhatCannotBeAContainerOrAPassphrase) {
  // One byte short of the 67-byte minimum, refused as invalid_data rather than as authentication.
  expect_refused(std::span(container_).first(66), kPassphrase, Code::invalid_data, "66 bytes");
  expect_refused(container_, "short", Code::invalid_data, "passphrase outside the rule");
}

}  // namespace
}  // namespace nimbrel::record_backup
