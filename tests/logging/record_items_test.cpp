// Rules of single values inside records: ids, weights and notes.
#include <gtest/gtest.h>

#include <string>

#include "logging/record_documents.hpp"
#include "logging/records.hpp"

namespace nimbrel::logging {
namespace {

using common::SecretJson;

using testing::empty_records;
using testing::kMay1Noon;
using testing::note_entry;
using testing::parse_secret;
using testing::record_id;
using testing::weight_entry;

// Each case is a JSON string and whether valid_record_id accepts it. Accepted: hex in either case
// in the 8-4-4-4-12 hyphen layout, the nil and max ids, versions 1, 4 and 8, and variant bytes
// 0x8C and 0xBC. Refused: versions 0, 9 and 15, variant bytes 0x7C and 0xCC, a non-nil id with no
// version, and any other layout, wrapping, prefix, stray character or space.
TEST(RecordId, Forms) {
  struct Case {
    const char* text;
    bool accepted;
  };
  const Case cases[] = {
      {"3f2b8c1e-9d4a-4b7e-8c2d-1a2b3c4d5e6f", true},
      {"3F2B8C1E-9D4A-4B7E-8C2D-1A2B3C4D5E6F", true},
      {"00000000-0000-0000-0000-000000000000", true},   // nil
      {"ffffffff-ffff-ffff-ffff-ffffffffffff", true},   // max
      {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", true},
      {"3f2b8c1e-9d4a-1b7e-8c2d-1a2b3c4d5e6f", true},   // version 1
      {"3f2b8c1e-9d4a-8b7e-bc2d-1a2b3c4d5e6f", true},   // version 8, variant byte 0xBC
      {"3f2b8c1e-9d4a-0b7e-8c2d-1a2b3c4d5e6f", false},  // version 0
      {"3f2b8c1e-9d4a-9b7e-8c2d-1a2b3c4d5e6f", false},  // version 9
      {"3f2b8c1e-9d4a-fb7e-8c2d-1a2b3c4d5e6f", false},  // version 15
      {"3f2b8c1e-9d4a-4b7e-7c2d-1a2b3c4d5e6f", false},  // variant byte 0x7C
      {"3f2b8c1e-9d4a-4b7e-cc2d-1a2b3c4d5e6f", false},  // variant byte 0xCC
      {"00000000-0000-0000-0000-000000000001", false},  // neither nil nor versioned
      {"3f2b8c1e9d4a4b7e8c2d1a2b3c4d5e6f", false},
      {"{3f2b8c1e-9d4a-4b7e-8c2d-1a2b3c4d5e6f}", false},
      {"urn:uuid:3f2b8c1e-9d4a-4b7e-8c2d-1a2b3c4d5e6f", false},
      {"3f2b8c1e-9d4a-4b7e-8c2d1-a2b3c4d5e6f", false},  // hyphen moved
      {"3f2b8c1e-9d4a-4b7e-8c2d-1a2b3c4d5e6g", false},
      {" 3f2b8c1e-9d4a-4b7e-8c2d-1a2b3c4d5e6", false},
      {"", false},
  };
  // Each text is wrapped as a JSON string, and the streamed text names the failing case.
  for (const auto& c : cases) EXPECT_EQ(valid_record_id(SecretJson(c.text)), c.accepted) << c.text;
  // A value that is not a JSON string is refused, even an array whose only element is a valid id.
  EXPECT_FALSE(valid_record_id(SecretJson(nullptr)));
  EXPECT_FALSE(valid_record_id(parse_secret("[\"3f2b8c1e-9d4a-4b7e-8c2d-1a2b3c4d5e6f\"]")));
}

// Puts one entry into an otherwise empty version-3 document and validates it at kMay1Noon. Entry
// rules are therefore checked through the whole-document validator, and an entry recorded after
// kMay1Noon would fail for that reason alone.
bool accepted_with_entry(const SecretJson& entry) {
  SecretJson records = empty_records();
  records["entries"].push_back(entry);
  return validate_tracker_records(records, kMay1Noon, 3);
}

// Values are parsed from JSON text, so numbers, strings and null reach the validator with their
// own JSON types. The cases accept weights from the smallest positive double up to 1000 kg or 2205
// lb. They refuse zero, negative zero, negatives, a quoted number, null, and any unit other than
// lowercase kg or lb. 1000.5 lb passes because the lb ceiling is 2205, not 1000.
TEST(EntryWeight, Bounds) {
  struct Case {
    const char* value;
    const char* unit;
    bool accepted;
  };
  const Case cases[] = {
      {"70", "kg", true},       {"70.5", "kg", true},    {"1000", "kg", true},    {"1000.0001", "kg", false},
      {"2205", "lb", true},     {"2205.0001", "lb", false}, {"1000.5", "lb", true}, {"0", "kg", false},
      {"-0.0", "kg", false},    {"-1", "kg", false},     {"5e-324", "kg", true},   {"1e3", "kg", true},
      {"\"70\"", "kg", false},  {"null", "kg", false},   {"70", "st", false},      {"70", "KG", false},
  };
  for (const auto& c : cases) {
    // A fresh valid weight entry per case, so only value and unit differ from an accepted entry.
    SecretJson entry = weight_entry(record_id(1), kMay1Noon);
    entry["value"] = parse_secret(c.value);
    entry["unit"] = c.unit;
    EXPECT_EQ(accepted_with_entry(entry), c.accepted) << c.value << ' ' << c.unit;
  }
}

// Starts from one accepted weight entry, then makes copies that each break one rule: a text key on
// a weight, an unknown kind, no session key, entry schema version 1, an unknown mode, a time 1 ms
// after now, and a zone name in the wrong case.
TEST(EntryShape, KindsAndKeys) {
  SecretJson weight = weight_entry(record_id(1), kMay1Noon);
  EXPECT_TRUE(accepted_with_entry(weight));

  SecretJson weight_with_text = weight;
  weight_with_text["text"] = "hello";
  SecretJson other_kind = weight;
  other_kind["kind"] = "mood";
  SecretJson missing_session = weight;
  missing_session.erase("session");
  SecretJson version1 = weight;
  version1["schemaVersion"] = 1u;
  SecretJson other_mode = weight;
  other_mode["mode"] = "other";
  // One millisecond past the time accepted_with_entry validates at, so it counts as a future
  // entry.
  SecretJson in_future = weight_entry(record_id(1), kMay1Noon + 1);
  SecretJson bad_zone = weight;
  bad_zone["timeZone"] = "utc";
  for (const auto* entry : {&weight_with_text, &other_kind, &missing_session, &version1, &other_mode, &in_future,
                            &bad_zone}) {
    EXPECT_FALSE(accepted_with_entry(*entry)) << entry->dump();
  }
}

// `count` copies of a character given in UTF-8.
std::string repeat(std::string_view character, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += character;
  return text;
}

// Note length is counted in UTF-16 code units, not bytes or code points. 2000 two-byte characters
// are 2000 units, and 1000 four-byte characters are 2000 units, so adding one ASCII character
// gives 2001 and is refused. Text must be non-empty, with no leading or trailing space, newline,
// no-break space, byte-order mark or ideographic space. A trailing next-line character and runs of
// inner spaces are accepted.
TEST(EntryNote, LengthInUtf16UnitsAndTrimming) {
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  const std::string astral = "\xF0\x9F\x8D\x8E";  // U+1F34E, two UTF-16 units
  const Case cases[] = {
      {"2000 units", repeat("a", 2000), true},
      {"2001 units", repeat("a", 2001), false},
      {"2000 units of two-byte characters", repeat("\xC3\xA9", 2000), true},
      {"1000 astral characters", repeat(astral, 1000), true},
      {"1000 astral characters and one more unit", repeat(astral, 1000) + "a", false},
      {"empty", "", false},
      {"leading space", " soup", false},
      {"trailing newline", "soup\n", false},
      {"leading no-break space", "\xC2\xA0soup", false},
      {"trailing byte-order mark", "soup\xEF\xBB\xBF", false},
      {"trailing ideographic space", "soup\xE3\x80\x80", false},
      {"trailing next-line character", "soup\xC2\x85", true},
      {"inner spaces", "two  words", true},
      {"astral at both ends", astral + "x" + astral, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(accepted_with_entry(note_entry(record_id(1), kMay1Noon, c.text)), c.accepted) << c.name;
  }

  // A number in place of the note text is refused.
  SecretJson not_text = note_entry(record_id(1), kMay1Noon, "soup");
  not_text["text"] = 5u;
  EXPECT_FALSE(accepted_with_entry(not_text));
}

}  // namespace
}  // namespace nimbrel::logging
