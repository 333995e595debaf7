/*
 * Reads the update server's JSON manifest into a Release and compares dotted version strings.
 * read_manifest parses the text with common::read_json, takes version, notes and pub_date from the
 * top level through optional_string and required_string, then goes into platforms and the entry
 * for the given target for url and signature. Any failing step answers invalid_manifest.
 * public_key and endpoint are left empty for the caller to fill. is_newer_version splits both
 * strings with version_groups and compares them group by group.
 */
#include "desktop_updates/manifest.hpp"

#include <array>

#include "common/json_reader.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;
using common::Json;

// A string member, or nothing when it is missing or null; a wrong type fails.
common::Result<std::optional<std::string>, Code> optional_string(const Json& object, const char* key) {
  auto found = object.find(key);
  // A missing member and an explicit null read alike as absent, so "notes": null is accepted.
  if (found == object.end() || found->is_null()) return std::optional<std::string>();
  if (!found->is_string()) return common::fail(Code::invalid_manifest);
  return std::optional<std::string>(found->get<std::string>());
}

common::Result<std::string, Code> required_string(const Json& object, const char* key) {
  auto value = optional_string(object, key);
  if (!value) return common::fail(value.error());
  // For a required member, null and missing both fail.
  if (!*value) return common::fail(Code::invalid_manifest);
  return std::move(**value);
}

// The groups without leading zeros, so that numbers of any length compare as text.
std::optional<std::array<std::string_view, 3>> version_groups(std::string_view text) {
  std::array<std::string_view, 3> groups;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const auto dot = i + 1 < groups.size() ? text.find('.') : std::string_view::npos;
    if (i + 1 < groups.size() && dot == std::string_view::npos) return std::nullopt;
    std::string_view group = text.substr(0, dot);
    text = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (group.empty() || group.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    const auto first = group.find_first_not_of('0');
    // Stripping leading zeros makes "007" equal "7"; an all-zero group becomes the empty view, so
    // "0" and "00" compare equal.
    groups[i] = first == std::string_view::npos ? std::string_view() : group.substr(first);
  }
  return groups;
}

}  // namespace

common::Result<Release, Code> read_manifest(std::string_view text, std::string_view target_key) {
  auto json = common::read_json(text);
  if (!json || !json->is_object()) return common::fail(Code::invalid_manifest);
  auto version = required_string(*json, "version");
  auto notes = optional_string(*json, "notes");
  auto pub_date = optional_string(*json, "pub_date");
  if (!version || !notes || !pub_date) return common::fail(Code::invalid_manifest);

  auto platforms = json->find("platforms");
  if (platforms == json->end() || !platforms->is_object()) return common::fail(Code::invalid_manifest);
  auto target = platforms->find(std::string(target_key));
  if (target == platforms->end() || !target->is_object()) return common::fail(Code::invalid_manifest);
  auto url = required_string(*target, "url");
  auto signature = required_string(*target, "signature");
  if (!url || !signature) return common::fail(Code::invalid_manifest);

  return Release{.version = std::move(*version),
                 .notes = std::move(*notes),
                 .pub_date = std::move(*pub_date),
                 .url = std::move(*url),
                 .signature = std::move(*signature),
                 .public_key = {},
                 .endpoint = {}};
}

std::optional<bool> is_newer_version(std::string_view candidate, std::string_view running) {
  auto ours = version_groups(running);
  auto theirs = version_groups(candidate);
  if (!ours || !theirs) return std::nullopt;
  for (std::size_t i = 0; i < ours->size(); ++i) {
    const auto a = (*theirs)[i], b = (*ours)[i];
    // With no leading zeros, the longer group is the larger number: "10" beats "9" by length.
    // Groups of equal length compare digit by digit as text: "12" < "19".
    if (a.size() != b.size()) return a.size() > b.size();
    if (a != b) return a > b;
  }
  // Equal versions are not newer.
  return false;
}

}  // namespace nimbrel::desktop_updates
