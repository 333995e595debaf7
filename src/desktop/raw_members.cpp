#include "desktop/raw_members.hpp"

#include <string_view>

#include "common/json_reader.hpp"

namespace nimbrel::desktop {
namespace {

// Every function below walks text that is known to be valid JSON.

std::size_t skip_space(std::string_view text, std::size_t at) {
  while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n')) ++at;
  return at;
}

// From an opening quote to just past the closing one.
std::size_t skip_string(std::string_view text, std::size_t at) {
  for (++at; at < text.size() && text[at] != '"'; ++at) {
    if (text[at] == '\\') ++at;
  }
  return at + 1;
}

std::size_t skip_value(std::string_view text, std::size_t at) {
  if (text[at] == '"') return skip_string(text, at);
  if (text[at] == '{' || text[at] == '[') {
    std::size_t depth = 0;
    do {
      if (text[at] == '"') {
        at = skip_string(text, at);
        continue;
      }
      if (text[at] == '{' || text[at] == '[') ++depth;
      if (text[at] == '}' || text[at] == ']') --depth;
      ++at;
    } while (depth > 0);
    return at;
  }
  // A number or a literal runs to the next delimiter.
  while (at < text.size() && std::string_view(",]} \t\r\n").find(text[at]) == std::string_view::npos) ++at;
  return at;
}

}  // namespace

std::vector<RawMember> raw_members(std::string_view object_text) {
  std::vector<RawMember> members;
  std::size_t at = skip_space(object_text, 0) + 1;  // past '{'
  at = skip_space(object_text, at);
  while (object_text[at] == '"') {
    const std::size_t key_end = skip_string(object_text, at);
    auto key = common::read_json(object_text.substr(at, key_end - at));
    at = skip_space(object_text, skip_space(object_text, key_end) + 1);  // past ':'
    const std::size_t value_end = skip_value(object_text, at);
    members.push_back({key ? key->get<std::string>() : std::string(), object_text.substr(at, value_end - at)});
    at = skip_space(object_text, value_end);
    if (object_text[at] == ',') at = skip_space(object_text, at + 1);
  }
  return members;
}

}  // namespace nimbrel::desktop
