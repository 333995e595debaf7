#include "common/record_reader.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace nimbrel::common {
namespace {

constexpr std::array<std::string_view, 3> kFields{"start", "end", "note"};
const RecordShape kShape{.name = "Span", .fields = kFields, .optional_tail = 1};

struct Case {
  const char* json;
  const char* outcome;  // the values in declared order ("-" for left out), or the error text
};

std::string outcome_of(const Json& value) {
  auto fields = read_record(value, kShape);
  if (!fields) return fields.error();
  std::string text;
  for (const Json* field : *fields) text += (field == nullptr ? std::string("-") : field->dump()) + " ";
  return text;
}

class ReadRecord : public ::testing::TestWithParam<Case> {};

TEST_P(ReadRecord, ExactKeysOrDeclaredOrder) {
  EXPECT_EQ(outcome_of(Json::parse(GetParam().json)), GetParam().outcome) << GetParam().json;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReadRecord,
    ::testing::Values(
        Case{R"({"end":2,"start":1,"note":null})", "1 2 null "}, Case{R"({"start":1,"end":2})", "1 2 - "},
        Case{"[1,2,3]", "1 2 3 "}, Case{"[1,2]", "1 2 - "},
        Case{"[1]", "invalid length 1, expected struct Span with 3 elements"},
        Case{"[1,2,3,4]", "invalid length 4, expected struct Span with 3 elements"},
        // Unknown keys are found before missing ones, the first in key order.
        Case{R"({"zeta":0,"alpha":0})", "unknown field `alpha`, expected one of `start`, `end`, `note`"},
        Case{R"({"note":1})", "missing field `start`"}, Case{R"({"start":1})", "missing field `end`"},
        Case{"\"text\"", "invalid type: string, expected struct Span"},
        Case{"null", "invalid type: null, expected struct Span"}));

TEST(FieldReaders, RefuseWithTheirTexts) {
  EXPECT_EQ(read_bool(Json(1)).error(), "invalid type: number, expected a boolean");
  EXPECT_EQ(read_string(Json(true)).error(), "invalid type: boolean, expected a string");
  EXPECT_EQ(read_u64(Json::parse("-0")).error(), "invalid value: integer `-0`, expected u64");
  EXPECT_EQ(read_u64(Json::parse("-5")).error(), "invalid value: integer `-5`, expected u64");
  EXPECT_EQ(read_u64(Json::parse("1.0")).error(), "invalid type: floating point `1.0`, expected u64");
  EXPECT_EQ(*read_u64(Json::parse("18446744073709551615")), 18446744073709551615u);
  EXPECT_TRUE(is_null_field(nullptr));
  const Json null_value = nullptr;
  EXPECT_TRUE(is_null_field(&null_value));
  const Json zero = 0;
  EXPECT_FALSE(is_null_field(&zero));
}

}  // namespace
}  // namespace nimbrel::common
