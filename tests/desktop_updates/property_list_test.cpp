/*
 * Tests read_property_list on the three property-list encodings: XML, binary and the old ASCII
 * form. The result tells whether the top level is a dictionary and keeps that dictionary's string
 * values by key. Values that are not strings, such as a nested dictionary, are left out. Binary
 * input is made from the XML with libplist, and malformed input must give an empty optional.
 */
#include "desktop_updates/property_list.hpp"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "desktop_updates/tar_fixture.hpp"

namespace nimbrel::desktop_updates {
namespace {

std::optional<PropertyListTop> read(std::string_view text) {
  // Views the text's bytes as a span without copying them.
  return read_property_list(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// Converts XML to binary with libplist. The buffer from plist_to_bin is released with free and the
// tree with plist_free.
std::string binary_plist(const std::string& xml) {
  plist_t root = nullptr;
  plist_from_xml(xml.data(), static_cast<std::uint32_t>(xml.size()), &root);
  char* bytes = nullptr;
  std::uint32_t length = 0;
  plist_to_bin(root, &bytes, &length);
  std::string out(bytes, length);
  std::free(bytes);
  plist_free(root);
  return out;
}

TEST(PropertyList, ReadsTheTopDictionaryInAllThreeForms) {
  std::string xml = fixture::info_plist_xml("1.4.0");
  // Uses line and block comments, unquoted, double- and single-quoted strings, and a nested
  // dictionary holding an array with hex data and a trailing comma.
  std::string ascii = R"({
    // comment
    CFBundleIdentifier = app.nimbrel.desktop;
    CFBundleShortVersionString = "1.4.0"; /* block
    comment */ CFBundleExecutable = 'nimbrel-desktop';
    Nested = { inner = "x"; list = ( a, "b", <0fA3 b2>, ); };
  })";
  for (const std::string& text : {xml, binary_plist(xml), ascii}) {
    auto top = read(text);
    ASSERT_TRUE(top);
    EXPECT_TRUE(top->dictionary);
    EXPECT_EQ(top->strings["CFBundleIdentifier"], "app.nimbrel.desktop");
    EXPECT_EQ(top->strings["CFBundleShortVersionString"], "1.4.0");
    EXPECT_EQ(top->strings["CFBundleExecutable"], "nimbrel-desktop");
    EXPECT_FALSE(top->strings.contains("Nested"));
  }
}

TEST(PropertyList, ReadsAsciiEscapes) {
  auto top = read(R"({ a = "q\"\\\n\101\U00e9\Ud83d\Ude00"; b = x; b = "last"; })");
  ASSERT_TRUE(top);
  EXPECT_EQ(top->strings["a"], "q\"\\\nA\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(top->strings["b"], "last");
}

TEST(PropertyList, TellsOtherTopLevelsFromDictionaries) {
  // An array, a bare string and an XML array all read successfully, but with dictionary false.
  for (const char* text : {"( a, b )", "\"text\"", "<plist version=\"1.0\"><array/></plist>"}) {
    auto top = read(text);
    ASSERT_TRUE(top) << text;
    EXPECT_FALSE(top->dictionary) << text;
  }
}

TEST(PropertyList, RefusesMalformedText) {
  // Covers missing separators and closers, empty keys or values, unterminated strings and
  // comments, odd-length or non-hex data, trailing text, escapes or raw bytes that are not valid
  // UTF-8, truncated XML and binary, and nesting 200 deep.
  for (const std::string& text : std::vector<std::string>{
           "", "{", "{ a = b }", "{ a = b;", "{ a b; }", "{ = b; }", "{ a = ; }", "( a b )", "( a,, )", "{ a = \"b; }",
           "{ a = <0f3>; }", "{ a = <zz>; }", "/* open", "{ } extra", "{ a = \"\\Ud800\"; }", "{ a = \"\\351\"; }",
           "{ a = b#; }", "{ a = \"\xff\"; }", "<?xml version=\"1.0\"?><plist><dict><key>a</key>", "bplist00garbage",
           std::string(200, '(') + std::string(200, ')'),
       }) {
    EXPECT_FALSE(read(text)) << text;
  }
}

// Found by fuzzing: libplist aborted the process when a dictionary key held a NUL character.
TEST(PropertyList, ReadsADictionaryWhoseKeyHoldsANul) {
  // A binary list: one dictionary {"a\0b": "x"} with a UTF-16 key, one-byte offsets and references.
  const std::string key_with_nul("bplist00"
                                 "\xD1\x01\x02"                   // object 0: dictionary of one entry
                                 "\x63" "\0a" "\0\0" "\0b"          // object 1: UTF-16 string of 3 characters
                                 "\x51" "x"                         // object 2: ASCII string of 1 byte
                                 "\x08\x0B\x12"                   // offset table
                                 "\0\0\0\0\0\0\x01\x01"
                                 "\0\0\0\0\0\0\0\x03"            // objects
                                 "\0\0\0\0\0\0\0\0"              // top object
                                 "\0\0\0\0\0\0\0\x14",           // offset table at 20
                                 20 + 3 + 32);
  // The key holding a NUL is not kept among the strings, but the top level still reads as a
  // dictionary.
  auto top = read(key_with_nul);
  ASSERT_TRUE(top);
  EXPECT_TRUE(top->dictionary);
  EXPECT_TRUE(top->strings.empty());
}

}  // namespace
}  // namespace nimbrel::desktop_updates
