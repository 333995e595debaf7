/*
 * Tests read_share_selection on JSON text read the way the command reads it, with duplicate keys
 * refused. A selection is accepted either as an object with an optional durationMs or as an array
 * of exactly one element; null or a missing member means no duration. For each refused form the
 * test names a part of the decoder's reason. The reader checks only type and shape, so the largest
 * 64-bit value passes here and is left for the card to refuse.
 */
#include "private_logging/share_selection.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbrel::private_logging {
namespace {

// Reads the text as the command does: duplicate keys are refused by the JSON reader.
common::Result<ShareSelection> read_text(const std::string& text) {
  // Duplicate keys are refused here, while reading, so the RepeatedDuration case fails before
  // read_share_selection sees a value.
  auto value = common::read_json(text, {.duplicates = common::DuplicateKeys::refuse});
  // The JSON reader's error is passed on unchanged as the failure.
  if (!value) return common::fail(value.error());
  return read_share_selection(*value);
}

struct Accepted {
  const char* name;
  const char* text;
  ShareSelection expected;
};

class ShareSelectionAccepted : public ::testing::TestWithParam<Accepted> {};

TEST_P(ShareSelectionAccepted, Reads) {
  auto read = read_text(GetParam().text);
  ASSERT_TRUE(read.ok()) << read.error();
  EXPECT_EQ(*read, GetParam().expected);
}

// {"durationMs":5400000} and [5400000] read the same. An empty object, a null member and [null]
// all read as no duration.
INSTANTIATE_TEST_SUITE_P(
    Forms, ShareSelectionAccepted,
    ::testing::Values(Accepted{"EmptyObject", "{}", {}}, Accepted{"NullDuration", R"({"durationMs":null})", {}},
                      Accepted{"Duration", R"({"durationMs":5400000})", {5'400'000}},
                      Accepted{"OneElementArray", "[5400000]", {5'400'000}},
                      Accepted{"OneElementArrayOfNull", "[null]", {}},
                      // The card, not the reader, refuses a duration past its limit.
                      Accepted{"LargestU64", R"({"durationMs":18446744073709551615})", {UINT64_MAX}}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refused {
  const char* name;
  const char* text;
  const char* reason;  // a part of the reason the decoder gives
};

class ShareSelectionRefused : public ::testing::TestWithParam<Refused> {};

TEST_P(ShareSelectionRefused, SaysWhy) {
  auto read = read_text(GetParam().text);
  ASSERT_FALSE(read.ok());
  // Only a part of the message is matched, so the wording around it may change.
  EXPECT_NE(read.error().find(GetParam().reason), std::string::npos) << read.error();
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ShareSelectionRefused,
    ::testing::Values(Refused{"Null", "null", "invalid type: null, expected struct ShareSelection"},
                      Refused{"Number", "5400000", "expected struct ShareSelection"},
                      Refused{"EmptyArray", "[]", "invalid length 0, expected struct ShareSelection with 1 element"},
                      Refused{"LongArray", "[1,2]", "invalid length 2"},
                      Refused{"OtherMember", R"({"durationMs":1,"label":"x"})", "unknown field `label`"},
                      Refused{"RepeatedDuration", R"({"durationMs":1,"durationMs":2})", "durationMs"},
                      Refused{"Negative", R"({"durationMs":-1})", "invalid value: integer `-1`, expected u64"},
                      Refused{"NegativeZero", R"({"durationMs":-0})", "integer `-0`"},
                      Refused{"Fraction", R"({"durationMs":1.5})", "floating point"},
                      Refused{"WholeFloat", R"({"durationMs":1.0})", "floating point"},
                      Refused{"Text", R"({"durationMs":"1"})", "invalid type: string, expected u64"},
                      Refused{"NegativeInArray", "[-1]", "expected u64"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace nimbrel::private_logging
