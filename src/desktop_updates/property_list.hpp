#pragma once
// Reads a property list in any of its three forms (binary, XML, ASCII) far enough for the bundle
// check: whether the top level is a dictionary, and its string values. libplist reads binary and
// XML; the ASCII (OpenStep) form, which libplist does not know, has a reader of our own.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>

namespace nimbrel::desktop_updates {

// The top-level keys the bundle check reads.
inline constexpr std::array<const char*, 3> kBundleStringKeys = {"CFBundleIdentifier", "CFBundleShortVersionString",
                                                                 "CFBundleExecutable"};

struct PropertyListTop {
  bool dictionary = false;  // the top-level value is a dictionary
  // Its entries whose values are strings: all of them in the ASCII form, those of
  // kBundleStringKeys in the binary and XML forms (libplist cannot read every key safely).
  std::map<std::string, std::string> strings;
};

// nullopt when the bytes are not a well-formed property list of any form.
std::optional<PropertyListTop> read_property_list(std::span<const std::uint8_t> bytes);

// The ASCII form alone: dictionaries "{ key = value; }", arrays "( a, b )", quoted and unquoted
// strings, hex data "<0fa3>", "//" and "/* */" comments. Nesting deeper than 128 is refused.
std::optional<PropertyListTop> read_ascii_property_list(std::string_view text);

}  // namespace nimbrel::desktop_updates
