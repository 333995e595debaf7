/*
 * Checks how one reminder and a list of reminders are decoded from JSON text, and the exact
 * message each refusal carries. read_text parses with duplicate keys refused and hands the value
 * to read_reminder. Accepted cases compare the result with a reminder built by the fixture helper;
 * refused cases compare the whole error text. A reminder comes either as an object with keys id,
 * atMs, audible and kind or as a four-element array in that order. Its kind is either a string or
 * a map with one key and a null value. The list tests call read_reminder_list directly on values
 * that are already parsed.
 */
#include "reminders/reminder_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "schedule_fixtures.hpp"

namespace nimbrel::reminders {
namespace {

// Reads the text as the command does: duplicate keys are refused by the JSON reader, the rest
// by the reminder reader.
common::Result<Reminder> read_text(const std::string& text) {
  // Repeated keys are refused here, in the JSON reader, so every "duplicate key" message below
  // comes from this step and not from read_reminder.
  auto value = common::read_json(text, {.duplicates = common::DuplicateKeys::refuse});
  // A parse failure ends the read with the reader's message unchanged.
  if (!value) return common::fail(value.error());
  return read_reminder(*value);
}

// name becomes the test name, text is the raw JSON, and expected is the reminder it must decode
// to.
struct Accepted {
  const char* name;
  const char* text;
  Reminder expected;
};

class ReminderAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(ReminderAccepted, Reads) {
  auto read = read_text(GetParam().text);
  // Asserting first makes a failure print the decoder's message instead of dereferencing a failed
  // result.
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, GetParam().expected);
}

// The two object cases list their keys in different orders, so key order in an object is free. The
// largest u64 must decode exactly; one more is refused among the refusals. An empty id passes here
// and is refused later by the replace command's rules.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReminderAccepted,
    ::testing::Values(
        Accepted{"ObjectInThePagesOrder", R"({"id":"a","atMs":5,"kind":"eating-ending","audible":true})",
                 reminder("a", 5, ReminderKind::eating_ending, true)},
        Accepted{"Array", R"(["a",5,false,"fasting-start"])", reminder("a", 5, ReminderKind::fasting_start)},
        Accepted{"KindAsSingleKeyMap", R"({"id":"a","atMs":5,"audible":false,"kind":{"fasting-start":null}})",
                 reminder("a", 5, ReminderKind::fasting_start)},
        Accepted{"ArrayWithKindMap", R"(["a",5,true,{"eating-start":null}])",
                 reminder("a", 5, ReminderKind::eating_start, true)},
        Accepted{"LargestU64", R"(["a",18446744073709551615,false,"eating-start"])",
                 reminder("a", 18446744073709551615u)},
        Accepted{"EmptyIdIsLeftToTheListRules", R"(["",0,false,"eating-start"])", reminder("", 0)}),
    [](const auto& info) { return std::string(info.param.name); });

// name becomes the test name, text is the raw JSON, and reason is the full message the read must
// fail with.
struct Refused {
  const char* name;
  const char* text;
  const char* reason;  // the whole reason the decoder gives
};

class ReminderRefused : public ::testing::TestWithParam<Refused> {};

// The whole string is compared, so any change to a message's wording breaks its case.
TEST_P(ReminderRefused, SaysWhy) {
  auto read = read_text(GetParam().text);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), GetParam().reason);
}

// Shared by the string form and the map form of kind: both are matched case-sensitively against
// the same three names.
constexpr const char* kUnknownKind =
    "unknown variant `Eating-start`, expected one of `eating-start`, `eating-ending`, `fasting-start`";

// Points worth noting: "-0" is refused although it equals zero. "1e3" counts as floating point and
// is echoed as `1000.0`. One past the u64 maximum is also read as floating point. Only exactly
// four array elements are accepted. Missing fields are named in declared order, so atMs is
// reported before kind.
INSTANTIATE_TEST_SUITE_P(
    Refusals, ReminderRefused,
    ::testing::Values(
        Refused{"ExtraKey", R"({"id":"a","atMs":5,"audible":true,"kind":"eating-start","extra":1})",
                "unknown field `extra`, expected one of `id`, `atMs`, `audible`, `kind`"},
        Refused{"KeyGivenTwice", R"({"id":"a","id":"b","atMs":5,"audible":true,"kind":"eating-start"})",
                "duplicate key `id`"},
        Refused{"KindMapKeyGivenTwice",
                R"({"id":"a","atMs":5,"audible":true,"kind":{"eating-start":null,"eating-start":null}})",
                "duplicate key `eating-start`"},
        Refused{"MissingAudible", R"({"id":"a","atMs":5,"kind":"eating-start"})", "missing field `audible`"},
        Refused{"FirstMissingInDeclaredOrder", R"({"id":"a","audible":true})", "missing field `atMs`"},
        Refused{"ArrayOfThree", R"(["a",5,true])", "invalid length 3, expected struct Reminder with 4 elements"},
        Refused{"ArrayOfFive", R"(["a",5,true,"eating-start",1])",
                "invalid length 5, expected struct Reminder with 4 elements"},
        Refused{"IdNotAString", R"([7,5,true,"eating-start"])", "invalid type: number, expected a string"},
        Refused{"NegativeAtMs", R"(["a",-1,true,"eating-start"])", "invalid value: integer `-1`, expected u64"},
        Refused{"NegativeZeroAtMs", R"(["a",-0,true,"eating-start"])", "invalid value: integer `-0`, expected u64"},
        Refused{"FractionalAtMs", R"(["a",1.5,true,"eating-start"])",
                "invalid type: floating point `1.5`, expected u64"},
        Refused{"AtMsWithExponent", R"(["a",1e3,true,"eating-start"])",
                "invalid type: floating point `1000.0`, expected u64"},
        Refused{"AtMsBeyondU64", R"(["a",18446744073709551616,true,"eating-start"])",
                "invalid type: floating point `1.8446744073709552e+19`, expected u64"},
        Refused{"AtMsAsText", R"(["a","5",true,"eating-start"])", "invalid type: string, expected u64"},
        Refused{"AudibleNotABoolean", R"(["a",5,1,"eating-start"])", "invalid type: number, expected a boolean"},
        Refused{"KindInAnotherLetterCase", R"(["a",5,true,"Eating-start"])", kUnknownKind},
        Refused{"KindMapWithNumberValue", R"(["a",5,true,{"fasting-start":1}])", "invalid type: number, expected null"},
        Refused{"KindMapWithUnknownKey", R"(["a",5,true,{"Eating-start":null}])", kUnknownKind},
        Refused{"KindEmptyMap", R"(["a",5,true,{}])", "invalid value: object, expected map with a single key"},
        Refused{"KindMapWithTwoKeys", R"(["a",5,true,{"eating-start":null,"fasting-start":null}])",
                "invalid value: object, expected map with a single key"},
        Refused{"KindNumber", R"(["a",5,true,0])", "invalid type: number, expected string or map"},
        Refused{"KindNull", R"(["a",5,true,null])", "invalid type: null, expected string or map"},
        Refused{"Text", R"("a")", "invalid type: string, expected struct Reminder"},
        Refused{"Null", "null", "invalid type: null, expected struct Reminder"}),
    [](const auto& info) { return std::string(info.param.name); });

// The second element lacks atMs, audible and kind, and the third has the unknown kind "late". The
// message is the second element's first missing field, so the third's fault never shows.
TEST(ReminderList, IsReadElementByElementAndTheFirstRefusalDecides) {
  auto list = common::read_json(R"([["a",5,true,"eating-start"],{"id":"b"},["c",5,true,"late"]])").value();
  auto read = read_reminder_list(list);
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "missing field `atMs`");
}

// An object is refused as a list even when it could start a reminder.
TEST(ReminderList, MustBeAnArray) {
  auto read = read_reminder_list(common::read_json(R"({"id":"a"})").value());
  ASSERT_FALSE(read.ok());
  EXPECT_EQ(read.error(), "invalid type: object, expected a sequence");
}

// Decoding keeps the sent order: "b" at 9 stays before "a" at 1. Sorting is left to the replace
// command.
TEST(ReminderList, KeepsTheOrderSent) {
  auto read =
      read_reminder_list(common::read_json(R"([["b",9,true,"eating-start"],["a",1,false,"fasting-start"]])").value());
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(ids_of(*read), (std::vector<std::string>{"b", "a"}));
}

}  // namespace
}  // namespace nimbrel::reminders
