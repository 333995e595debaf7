/*
 * Checks is_valid_utf8 against a table pairing each string with whether it must be accepted,
 * covering well-formed text and several kinds of malformed sequence.
 */
#include "common/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace nimbrel::common {
namespace {

TEST(Utf8, WellFormedOnly) {
  struct Case {
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"Europe/Berlin", true},
      {"caf\xC3\xA9", true},
      {"\xF0\x9F\x95\x90", true},   // U+1F550
      {"\xC0\xAF", false},          // overlong
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // truncated
      {"\x80", false},              // lone continuation
      {"\xFF", false},
  };
  // Each mismatch prints the escaped input through PrintToString, so the failing case can be told
  // apart in the log.
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << ::testing::PrintToString(c.text);
}

}  // namespace
}  // namespace nimbrel::common
