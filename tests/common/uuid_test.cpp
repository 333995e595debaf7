/*
 * Tests the UUID helpers: random_uuid_v4 output shape and uniqueness, uuid_v4_text forcing the
 * version and variant bits over given bytes, and read_uuid accepting the hyphenated, plain hex,
 * braced and urn forms in either case while refusing near misses such as wrong lengths, misplaced
 * hyphens and unbalanced wrappers.
 */
#include "common/uuid.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace nimbrel::common {
namespace {

TEST(RandomUuidV4, LowercaseHyphenatedVersion4) {
  std::set<std::string> seen;
  for (int i = 0; i < 64; ++i) {
    const std::string text = random_uuid_v4();
    ASSERT_EQ(text.size(), 36u) << text;
    for (std::size_t at = 0; at < text.size(); ++at) {
      // Offsets 8, 13, 18 and 23 are the four hyphens of the 8-4-4-4-12 layout; every other
      // character must be a lowercase hex digit, so uppercase output fails.
      if (at == 8 || at == 13 || at == 18 || at == 23) {
        EXPECT_EQ(text[at], '-') << text;
      } else {
        EXPECT_NE(std::string("0123456789abcdef").find(text[at]), std::string::npos) << text;
      }
    }
    // Offset 14 is the first digit of the third group, the version; offset 19 starts the fourth
    // group, whose top two bits are 10 for the variant, so it can only be 8, 9, a or b.
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string("89ab").find(text[19]), std::string::npos) << text;
    EXPECT_TRUE(read_uuid(text).has_value());
    seen.insert(text);
  }
  // All 64 draws went into a set, so a single repeat leaves it smaller than 64.
  EXPECT_EQ(seen.size(), 64u);
}

TEST(UuidV4Text, SetsVersionAndVariantOverGivenBytes) {
  UuidBytes ones{};
  ones.fill(0xff);
  // All-ones bytes show which bits are forced: the version digit becomes 4 and the variant digit f
  // drops to b, while the other digits keep the given bytes.
  EXPECT_EQ(uuid_v4_text(ones), "ffffffff-ffff-4fff-bfff-ffffffffffff");
  EXPECT_EQ(uuid_v4_text(UuidBytes{}), "00000000-0000-4000-8000-000000000000");
}

TEST(ReadUuid, TheFourTextForms) {
  const std::string hyphenated = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
  const UuidBytes expected{0x6f, 0x1c, 0x2a, 0x3b, 0x4d, 0x5e, 0x4f, 0x60,
                           0x8a, 0x7b, 0x9c, 0x0d, 0x1e, 0x2f, 0x3a, 0x4b};
  const std::string forms[] = {hyphenated,
                               "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B",
                               "6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b",
                               "{" + hyphenated + "}",
                               "urn:uuid:" + hyphenated,
                               "URN:UUID:" + hyphenated};
  for (const auto& text : forms) EXPECT_EQ(read_uuid(text), expected) << text;

  const std::string refused[] = {
      "",
      hyphenated.substr(1),                    // 35 characters
      hyphenated + "0",                        // 37 characters
      "6f1c2a3b-4d5e-4f60-8a7b_9c0d1e2f3a4b",  // hyphen misplaced
      "6f1c2a3b4-d5e-4f60-8a7b-9c0d1e2f3a4b",
      "6g1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b",  // not hex
      "(" + hyphenated + ")",
      "{" + hyphenated,
      "urn:uid:" + hyphenated + "x",
      "{6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b}",  // braces need the hyphenated form
      "urn:uuid:6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b",
  };
  for (const auto& text : refused) EXPECT_FALSE(read_uuid(text).has_value()) << text;
}

}  // namespace
}  // namespace nimbrel::common
