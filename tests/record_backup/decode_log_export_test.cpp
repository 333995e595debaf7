/*
 * Tests decode_log_export, which turns Base64 text into container bytes. It accepts only strictly
 * padded Base64 of a container that is large enough and small enough and whose header has the
 * expected magic and version bytes. Test containers come from container_with, where bytes 8 to 10
 * are the version fields. Only byte-9 values 2 and 3 are accepted, and changing byte 8 or byte 10
 * is refused. Each refusal is checked by its Code: invalid_data for the text, the size or the
 * magic, and protected_version for the version bytes.
 */
#include <gtest/gtest.h>

#include <string>

#include "record_backup/container_bytes.hpp"
#include "record_backup/export_container.hpp"

namespace nimbrel::record_backup {
namespace {

using common::Code;
using common::crypto::base64_encode;

struct Case {
  const char* name;
  std::string text;
  Code code;
};

TEST(DecodeLogExport, AnswersTheBytesOfAKnownHeader) {
  for (std::uint8_t version : {2, 3}) {
    // 67 bytes is the smallest size accepted: 51 bytes of prefix plus a 16-byte tag. Here decoding
    // hands back exactly the bytes that were encoded.
    const auto bytes = container_with(67, 0x01, version, 0x01);
    auto decoded = decode_log_export(base64_encode(bytes));
    ASSERT_TRUE(decoded.ok());
    EXPECT_EQ(*decoded, bytes);
  }
}

TEST(DecodeLogExport, RefusesInTheOrderOfItsChecks) {
  auto bad_magic = container_with(67);
  // Byte 7 is the zero that closes the magic, so setting it to 0x01 breaks the magic while the
  // letters stay right.
  bad_magic[7] = 0x01;
  auto wrong_letter = container_with(67);
  wrong_letter[0] = 'M';
  std::string unpadded = base64_encode(container_with(68));
  // 68 bytes is 22 groups of three plus two, so the text ends in a single '='. Erasing it leaves
  // unpadded text.
  unpadded.erase(unpadded.find('='));
  std::string leftover_bits = base64_encode(container_with(68));  // ends "xcU=": 2 spare bits
  // 'V' differs from 'U' only in its lowest bit, which is one of the two spare bits. They are no
  // longer zero, and the text is refused.
  leftover_bits[leftover_bits.size() - 2] = 'V';

  // Every case below fails only as its own label says. The wrong-magic case also carries version 4
  // yet gives invalid_data, which shows the magic is checked before the version.
  const Case cases[] = {
      {"unpadded", unpadded, Code::invalid_data},
      {"leftover bits", leftover_bits, Code::invalid_data},
      {"line break", base64_encode(container_with(69)) + "\n", Code::invalid_data},
      {"66 bytes", base64_encode(container_with(66)), Code::invalid_data},
      {"magic followed by 0x01", base64_encode(bad_magic), Code::invalid_data},
      {"wrong magic with a newer version", base64_encode([&] { auto b = wrong_letter; b[9] = 4; return b; }()), Code::invalid_data},
      {"version 4", base64_encode(container_with(67, 0x01, 0x04, 0x01)), Code::protected_version},
      {"byte 8 changed", base64_encode(container_with(67, 0x02, 0x03, 0x01)), Code::protected_version},
      {"byte 10 changed", base64_encode(container_with(67, 0x01, 0x03, 0x00)), Code::protected_version},
      {"version 1", base64_encode(container_with(67, 0x01, 0x01, 0x01)), Code::protected_version},
  };
  for (const Case& c : cases) {
    auto decoded = decode_log_export(c.text);
    ASSERT_FALSE(decoded.ok()) << c.name;
    EXPECT_EQ(decoded.error(), c.code) << c.name;
  }
}

TEST(DecodeLogExport, RefusesOversizedTextAndContainers) {
  // Over the character limit it is refused before decoding, even if it were valid Base64.
  auto decoded = decode_log_export(std::string(44'739'245, 'A'));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error(), Code::invalid_data);

  const std::string largest = base64_encode(container_with(33'554'432));
  ASSERT_EQ(largest.size(), 44'739'244u);
  EXPECT_TRUE(decode_log_export(largest).ok());

  // 33,554,433 bytes is exactly 11,184,811 groups of three, so its text is also 44,739,244
  // characters. It passes the character limit, and the container-size check is what refuses it.
  decoded = decode_log_export(base64_encode(container_with(33'554'433)));
  ASSERT_FALSE(decoded.ok());
  EXPECT_EQ(decoded.error(), Code::invalid_data);
}

}  // namespace
}  // namespace nimbrel::record_backup
