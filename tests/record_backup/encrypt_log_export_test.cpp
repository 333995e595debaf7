/*
 * Checks encrypt_log_export against a layout spelled out by hand. The layout is an 11-byte header,
 * a 16-byte salt at offset 11, a 24-byte nonce at 27, then XChaCha20-Poly1305 ciphertext with its
 * 16-byte tag, all Base64 encoded. ScriptedRandom makes the salt and nonce predictable, so the
 * bytes can be compared one by one. read_independently decrypts with libsodium directly, so the
 * round trip does not depend on the module's own reader. Refusals before key derivation and the
 * size ceiling are covered as well.
 */
#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "record_backup/export_container.hpp"

namespace nimbrel::record_backup {
namespace {

using common::Code;
using common::SecretJson;

constexpr char kPassphrase[] = "correct horse battery staple";

// Salt bytes 0x10.., nonce bytes 0x40..; or a source that fails at a chosen draw.
struct ScriptedRandom {
  // Each call of the source is one draw. Draw 0 fills the salt and any later draw fills the nonce.
  // With fail_at at -1 no draw matches, so the source never fails.
  int draws = 0;
  int fail_at = -1;
  common::crypto::RandomSource source() {
    return [this](std::span<unsigned char> out) {
      const int draw = draws++;
      if (draw == fail_at) return false;
      for (std::size_t i = 0; i < out.size(); ++i) out[i] = static_cast<unsigned char>((draw == 0 ? 0x10 : 0x40) + i);
      return true;
    };
  }
};

std::vector<unsigned char> from_base64(const std::string& text) {
  // Decoded bytes never outnumber the text characters, so this buffer is large enough. size
  // receives the real length, and the buffer is trimmed to it.
  std::vector<unsigned char> bytes(text.size());
  std::size_t size = 0;
  EXPECT_EQ(sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &size, nullptr,
                              sodium_base64_VARIANT_ORIGINAL),
            0);
  bytes.resize(size);
  return bytes;
}

// An independent reader: header, salt, nonce and associated data by offset, then libsodium.
std::string read_independently(const std::vector<unsigned char>& container, const char* passphrase) {
  std::vector<unsigned char> key(32);
  // Argon2id with 3 passes and 64 MiB over the salt at offset 11. These must be the writer's
  // parameters, or the tag will not verify.
  EXPECT_EQ(crypto_pwhash(key.data(), key.size(), passphrase, std::strlen(passphrase), container.data() + 11, 3,
                          65536 * 1024, crypto_pwhash_ALG_ARGON2ID13),
            0);
  std::string text(container.size() - 51 - 16, '\0');
  // The whole 51-byte prefix is the associated data, so the header, salt and nonce are
  // authenticated too. The nonce is read from offset 27.
  EXPECT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(text.data()), nullptr, nullptr,
                                                       container.data() + 51, container.size() - 51, container.data(), 51,
                                                       container.data() + 27, key.data()),
            0);
  return text;
}

TEST(EncryptLogExport, WritesTheContainerByteByByte) {
  const std::string text = R"({"dailyLogs":[],"dailySessions":[],"entries":[],"fastingSessions":[],"schemaVersion":3})";
  ScriptedRandom random;
  auto exported = encrypt_log_export(SecretJson::parse(text), kPassphrase, random.source());
  ASSERT_TRUE(exported.ok());
  const auto container = from_base64(*exported);
  // The prefix, the text at its own length and the tag: nothing is padded or compressed.
  ASSERT_EQ(container.size(), 51 + text.size() + 16);

  const std::vector<unsigned char> header = {'N', 'B', 'R', 'L', 'L', 'O', 'G', 0x00, 0x01, 0x03, 0x01};
  EXPECT_TRUE(std::equal(header.begin(), header.end(), container.begin()));
  for (std::size_t i = 0; i < 16; ++i) EXPECT_EQ(container[11 + i], 0x10 + i);
  for (std::size_t i = 0; i < 24; ++i) EXPECT_EQ(container[27 + i], 0x40 + i);
  EXPECT_EQ(read_independently(container, kPassphrase), text);
}

TEST(EncryptLogExport, RefusesBeforeDerivingAKey) {
  const auto records = SecretJson::parse(R"({"schemaVersion":3})");
  // Draw 0 is the salt and draw 1 the nonce. A failure at either is reported as unavailable.
  for (int fail_at : {0, 1}) {
    ScriptedRandom random{.fail_at = fail_at};
    auto exported = encrypt_log_export(records, kPassphrase, random.source());
    ASSERT_FALSE(exported.ok());
    EXPECT_EQ(exported.error(), Code::unavailable);
  }
  ScriptedRandom random;
  // A passphrase outside the writer's rule is invalid_data, and this source would not fail.
  auto exported = encrypt_log_export(records, "short", random.source());
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.error(), Code::invalid_data);
}

TEST(EncryptLogExport, TheLargestDocumentFitsTheLargestContainer) {
  ScriptedRandom random;
  // A JSON string of n characters is n + 2 bytes of text.
  SecretJson records = common::SecureString(33'554'363, 'a');
  auto exported = encrypt_log_export(records, kPassphrase, random.source());
  ASSERT_TRUE(exported.ok());
  // 33,554,432 bytes in groups of three at four characters each gives 44,739,244 characters.
  EXPECT_EQ(exported->size(), 44'739'244u);

  // One more character makes a 33,554,433-byte container, which is refused as invalid_data.
  records.get_ref<common::SecureString&>().push_back('a');
  exported = encrypt_log_export(records, kPassphrase, random.source());
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.error(), Code::invalid_data);
}

}  // namespace
}  // namespace nimbrel::record_backup
