#include "common/json_reader.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbrel::common {
namespace {

std::string nested_arrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonReader, RefusesNestingDeeperThan128Levels) {
  EXPECT_TRUE(read_json(nested_arrays(128)).ok());
  auto deep = read_json(nested_arrays(129));
  ASSERT_FALSE(deep.ok());
  EXPECT_NE(deep.error().find("nesting deeper than 128"), std::string::npos);
  // Far deeper input is refused as it is read, long before it could overflow anything.
  EXPECT_FALSE(read_json(nested_arrays(200000)).ok());
  EXPECT_FALSE(read_json("{\"a\":" + nested_arrays(128) + "}").ok());
}

TEST(JsonReader, DuplicateKeysKeepTheLastValueOrAreRefused) {
  auto kept = read_json(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(kept.ok());
  EXPECT_EQ(kept->dump(), R"({"a":3,"b":2})");

  auto refused = read_json(R"({"x":{"a":1,"a":1}})", {.duplicates = DuplicateKeys::refuse});
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("duplicate key `a`"), std::string::npos);
  // The same key in two different objects is no duplicate.
  EXPECT_TRUE(read_json(R"([{"a":1},{"a":2}])", {.duplicates = DuplicateKeys::refuse}).ok());

  // An envelope refuses its own repeated keys while the document inside keeps the last value.
  const JsonReadOptions envelope{.duplicates = DuplicateKeys::refuse_top_level};
  EXPECT_FALSE(read_json(R"({"op":"a","op":"b"})", envelope).ok());
  auto inner = read_json(R"({"x":{"a":1,"a":2}})", envelope);
  ASSERT_TRUE(inner.ok());
  EXPECT_EQ(inner->dump(), R"({"x":{"a":2}})");
  EXPECT_TRUE(read_json(R"(["op",{"a":1,"a":2}])", envelope).ok());
}

TEST(JsonReader, AcceptsOnlyJsonWhiteSpaceAroundTheValue) {
  struct Case {
    std::string text;
    bool ok;
  };
  const Case cases[] = {
      {" \t\r\n{\"a\":true}\n ", true},
      {"{\"a\":true} x", false},
      {"{\"a\":true}{}", false},
      {"{\"a\":true}\f", false},
      {"", false},
      {"/* c */ 1", false},
      {"\"\xC3\x28\"", false},  // invalid UTF-8 inside a string
      {"\"caf\xC3\xA9\"", true},
      {std::string("{\"a\":true}\0garbage", 18), false},  // the parser took a NUL as the end
      {std::string("{\"a\":true}\0", 11), false},
      {std::string("\0{}", 3), false},
      {std::string("\"a\0\"", 4), false},
      {"\xEF\xBB\xBF{\"a\":true}", false},  // a byte-order mark, which the parser skipped
      {"\"\xEF\xBB\xBF\"", true},             // the same bytes inside a string are text
  };
  for (const auto& c : cases) EXPECT_EQ(read_json(c.text).ok(), c.ok) << c.text;
}

// Checking without building must judge every text as reading it does, and name the same type.
TEST(JsonReader, CheckingJudgesAsReading) {
  struct Case {
    std::string text;
    JsonReadOptions options;
  };
  const JsonReadOptions envelope{.duplicates = DuplicateKeys::refuse_top_level};
  const JsonReadOptions strict{.duplicates = DuplicateKeys::refuse};
  const Case cases[] = {
      {"1", {}},
      {"-1", {}},
      {"1.5", {}},
      {"\"s\"", {}},
      {"null", {}},
      {"true", {}},
      {"[]", {}},
      {" {\"a\":[1,{\"b\":null}]} ", {}},
      {nested_arrays(128), {}},
      {nested_arrays(129), {}},
      {nested_arrays(129), {.max_depth = 129}},
      {nested_arrays(130), {.max_depth = 129}},
      {"{\"a\":" + nested_arrays(127) + "}", {}},
      {"{\"a\":" + nested_arrays(128) + "}", {}},
      {R"({"a":1,"a":2})", {}},
      {R"({"a":1,"a":2})", envelope},
      {R"({"a":1,"a":2})", strict},
      {R"({"x":{"a":1,"a":2}})", envelope},
      {R"({"x":{"a":1,"a":2}})", strict},
      {R"([{"a":1},{"a":2}])", strict},
      {R"({"x":{"a":1},"y":{"a":2}})", strict},
      {R"(["op",{"a":1,"a":2}])", envelope},
      {R"({"a":{"b":1},"a":2})", envelope},
      {"{\"a\":true} x", {}},
      {"", {}},
      {"\"\xC3\x28\"", {}},
      {std::string("{\"a\":true}\0", 11), {}},
      {"\xEF\xBB\xBF{}", {}},
      {"[1,]", {}},
  };
  for (const auto& c : cases) {
    const auto read = read_json(c.text, c.options);
    const auto checked = check_json(c.text, c.options);
    ASSERT_EQ(checked.ok(), read.ok()) << c.text.substr(0, 40);
    if (read.ok()) {
      EXPECT_EQ(*checked, read->type()) << c.text.substr(0, 40);
    } else {
      EXPECT_EQ(checked.error(), read.error()) << c.text.substr(0, 40);
    }
  }
}

TEST(JsonReader, KeepsNumberKinds) {
  auto value = read_json(R"([1,-1,1.0,1e0,18446744073709551615])");
  ASSERT_TRUE(value.ok());
  EXPECT_TRUE((*value)[0].is_number_unsigned());
  EXPECT_TRUE((*value)[1].is_number_integer());
  EXPECT_FALSE((*value)[1].is_number_unsigned());
  EXPECT_TRUE((*value)[2].is_number_float());
  EXPECT_TRUE((*value)[3].is_number_float());
  EXPECT_EQ((*value)[4].get<std::uint64_t>(), 18446744073709551615ull);
}

}  // namespace
}  // namespace nimbrel::common

namespace nimbrel::common {
namespace {

// A secret document is written back in its own key order; a repeated key keeps its first place
// and its last value.
TEST(SecretJsonTest, ReadsWithTheSameRulesAndKeepsTheKeyOrder) {
  auto value = read_secret_json(R"({"b":[1,-2,3.5,"x"],"a":{"d":null,"c":false,"d":true}})");
  ASSERT_TRUE(value);
  EXPECT_EQ(dump_secret(*value), R"({"b":[1,-2,3.5,"x"],"a":{"d":true,"c":false}})");
  EXPECT_FALSE(read_secret_json(R"({"a":1,"a":2})", {DuplicateKeys::refuse}));
  EXPECT_FALSE(read_secret_json(std::string(200, '[') + std::string(200, ']')));
  EXPECT_FALSE(read_secret_json("{} x"));
  EXPECT_FALSE(read_secret_json(std::string("{}\0x", 4)));
}

}  // namespace
}  // namespace nimbrel::common

namespace nimbrel::common {
namespace {

// A refusal goes back to the page: it names the rule and the place, never the text (which may
// hold a passphrase).
TEST(JsonReader, ARefusalHoldsNoTextOfTheInput) {
  const std::string texts[] = {
      R"("Qx7wipemark)",          R"(Qx7wipemark)",          R"(["Qx7wipemark\q"])",
      R"("Qx7wipemark\u12")",     R"("\uD800Qx7wipemark")",  "\"Qx7wipemark\x01\"",
      "\"Qx7wipemark\xC3\x28\"",  R"("Qx7wipemark" x)",      R"({"Qx7wipemark" 1})",
      R"(-Qx7wipemark)",          R"(1e999999)",             R"(tQx7wipemark)",
  };
  for (const auto& text : texts) {
    for (const auto& result : {read_json(text).ok() ? std::string() : read_json(text).error(),
                               check_json(text).ok() ? std::string() : check_json(text).error()}) {
      EXPECT_FALSE(result.empty()) << text;
      EXPECT_EQ(result.find("Qx7"), std::string::npos) << result;
      EXPECT_EQ(result.find("999"), std::string::npos) << result;
    }
  }
}

// The reader is our own; the JSON library's parser is the reference for what JSON is and what
// each text means (numbers, escapes, UTF-8), apart from the rules the reader adds.
TEST(JsonReader, ReadsEveryTextAsTheJsonLibraryDoes) {
  const std::string texts[] = {
      "0", "-0", "-0.0", "1", "-1", "01", "1.", ".5", "1e5", "1E+5", "1e-5", "-", "+1", "1.5e", "1e400", "1e-400",
      "-1e400", "9223372036854775807", "-9223372036854775808", "-9223372036854775809", "18446744073709551615",
      "18446744073709551616", "123456789012345678901234567890", "0.1", "2.5e-308", "true", "false", "null", "nul",
      "truex", "\"\"", "\"\\\"\\\\\\/\\b\\f\\n\\r\\t\"", "\"\\u0000\"", "\"\\u00e9\\u20AC\"", "\"\\uD83D\\uDE00\"",
      "\"\\uD83D\"", "\"\\uDE00\"", "\"\\uD83Dx\"", "\"\\uD83D\\u0041\"", "\"\\u12G4\"", "\"\\x\"", "\"a\tb\"",
      "\"\x7F\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xF4\x90\x80\x80\"", "\"\xED\xA0\x80\"", "\"\xC0\xAF\"", "\"\xE2\x82\"",
      "[]", "[1,2]", "[1,]", "[,1]", "[1 2]", "{}", "{\"a\":1}", "{\"a\" 1}", "{\"a\":}", "{a:1}", "{\"a\":1,}",
      "{\"b\":1,\"a\":[{\"c\":null}]}", " [ 1 , { \"x\" : [ ] } ] ", "[1]]", "{\"a\":1}}", "\"abc", "[\"a\",",
      "{\"a\":1,\"a\":2}",
  };
  for (const auto& text : texts) {
    const auto ours = read_json(text);
    ASSERT_EQ(ours.ok(), Json::accept(text)) << text;
    if (ours.ok()) {
      EXPECT_EQ(ours->dump(), Json::parse(text).dump()) << text;
      EXPECT_EQ(ours->type(), Json::parse(text).type()) << text;
    }
  }
}

}  // namespace
}  // namespace nimbrel::common
