#pragma once
// The release manifest the update server publishes: the newest release and, per target, its
// package address and minisign signature.
#include <optional>
#include <string>
#include <string_view>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop_updates {

inline constexpr std::size_t kMaxManifestBytes = 65'536;

// The release for our target, with the key and endpoint it was read with, so that a later
// download or install verifies against the same settings.
struct Release {
  std::string version;
  std::optional<std::string> notes;
  std::optional<std::string> pub_date;
  std::string url;
  std::string signature;
  std::string public_key;
  std::string endpoint;
};

// {"version", "notes"?, "pub_date"?, "platforms": {target: {"url", "signature"}}}; anything else,
// or no entry for the target, answers invalid_manifest. Keys outside these are ignored.
common::Result<Release, common::Code> read_manifest(std::string_view text, std::string_view target_key);

// Whether `candidate` is a later release than `running`; both must be three dot-separated groups
// of ASCII digits (compared as numbers of any length). Nothing when either is not.
std::optional<bool> is_newer_version(std::string_view candidate, std::string_view running);

}  // namespace nimbrel::desktop_updates
