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
  };
  for (const auto& c : cases) EXPECT_EQ(read_json(c.text).ok(), c.ok) << c.text;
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

TEST(SecretJsonTest, ReadsWithTheSameRulesAndWritesAscendingKeys) {
  auto value = read_secret_json(R"({"b":[1,-2,3.5,"x"],"a":{"c":null,"c":true}})");
  ASSERT_TRUE(value);
  EXPECT_EQ(dump_secret(*value), R"({"a":{"c":true},"b":[1,-2,3.5,"x"]})");
  EXPECT_FALSE(read_secret_json(R"({"a":1,"a":2})", {DuplicateKeys::refuse}));
  EXPECT_FALSE(read_secret_json(std::string(200, '[') + std::string(200, ']')));
  EXPECT_FALSE(read_secret_json("{} x"));
}

TEST(JsonMembers, ReadsEachMemberAsItsOwnValue) {
  auto members = read_json_members(R"({"b":{"z":1,"a":[true,null]},"a":"x\u0000y","n":-1.5,"d":{"k":1,"k":2}})");
  ASSERT_TRUE(members.ok()) << members.error().reason;
  ASSERT_EQ(members->size(), 4u);
  EXPECT_EQ((*members)[0].name, "b");
  EXPECT_EQ((*members)[0].value.dump(), R"({"a":[true,null],"z":1})");
  EXPECT_FALSE((*members)[0].repeated_key);
  EXPECT_EQ((*members)[1].value.get<std::string>(), std::string("x\0y", 3));
  EXPECT_EQ((*members)[2].value.dump(), "-1.5");
  EXPECT_EQ((*members)[3].value.dump(), R"({"k":2})");
  EXPECT_EQ((*members)[3].repeated_key, "k");
  EXPECT_TRUE(read_json_members("{}")->empty());
}

TEST(JsonMembers, DepthCountsFromEachMemberValue) {
  EXPECT_TRUE(read_json_members("{\"a\":" + nested_arrays(128) + ",\"b\":" + nested_arrays(128) + "}").ok());
  auto deep = read_json_members("{\"a\":1,\"b\":" + nested_arrays(129) + "}");
  ASSERT_FALSE(deep.ok());
  EXPECT_EQ(deep.error().member, "b");
  EXPECT_EQ(deep.error().reason, "nesting deeper than 128 levels");
}

TEST(JsonMembers, RefusesAnythingButOneObjectWithDistinctNames) {
  const struct {
    std::string text;
    std::string member;
  } cases[] = {
      {"[]", ""}, {"1", ""}, {"\"a\"", ""}, {"null", ""}, {"{} x", ""}, {"", ""},
      {R"({"a":1,"a":2})", "a"}, {R"({"a":[1,})", "a"}, {R"({"a":1,"b":)", "b"}, {"{\"a\":\"\xff\"}", "a"},
  };
  for (const auto& c : cases) {
    auto members = read_json_members(c.text);
    ASSERT_FALSE(members.ok()) << c.text;
    EXPECT_EQ(members.error().member, c.member) << c.text;
    EXPECT_FALSE(members.error().reason.empty()) << c.text;
  }
}

}  // namespace
}  // namespace nimbrel::common
