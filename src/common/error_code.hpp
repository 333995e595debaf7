/*
 * Maps each `Code` to a fixed hyphenated text, and maps such a text back to its `Code`.
 * `code_from_text` works only by scanning `kAllCodes` and comparing each entry's `code_text`.
 * Adding a code therefore needs a case in `code_text` and an entry in `kAllCodes`; without the
 * entry, its text would never be read back.
 */
#pragma once
// The error codes that cross the command boundary. Modules pass these values around; the text a
// page sees is made only by `code_text`, so a misspelt code cannot compile.
#include <optional>
#include <string_view>

namespace nimbrel::common {

enum class Code {
  unavailable,
  failed,
  invalid_data,
  conflict,
  locked,
  authentication,
  protected_version,
  denied,
  logging_active,
  // Update codes.
  busy,
  stale_update,
  not_downloaded,
  configuration,
  network,
  too_large,
  invalid_manifest,
  untrusted_package,
  unsupported,
  invalid_package,
  install_failed,
  cancelled,
};

// The switch has no default, so a value outside the enumerators leaves it and falls back to
// "failed".
constexpr std::string_view code_text(Code code) {
  switch (code) {
    case Code::unavailable: return "unavailable";
    case Code::failed: return "failed";
    case Code::invalid_data: return "invalid-data";
    case Code::conflict: return "conflict";
    case Code::locked: return "locked";
    case Code::authentication: return "authentication";
    case Code::protected_version: return "protected-version";
    case Code::denied: return "denied";
    case Code::logging_active: return "logging-active";
    case Code::busy: return "busy";
    case Code::stale_update: return "stale-update";
    case Code::not_downloaded: return "not-downloaded";
    case Code::configuration: return "configuration";
    case Code::network: return "network";
    case Code::too_large: return "too-large";
    case Code::invalid_manifest: return "invalid-manifest";
    case Code::untrusted_package: return "untrusted-package";
    case Code::unsupported: return "unsupported";
    case Code::invalid_package: return "invalid-package";
    case Code::install_failed: return "install-failed";
    case Code::cancelled: return "cancelled";
  }
  // Reached only for a value that is not one of the 21 enumerators, such as an integer cast to
  // `Code`.
  return "failed";
}

// Lists all 21 enumerators in declaration order. This array is the only list `code_from_text`
// searches.
inline constexpr Code kAllCodes[] = {
    Code::unavailable,       Code::failed,         Code::invalid_data,     Code::conflict,
    Code::locked,            Code::authentication, Code::protected_version, Code::denied,
    Code::logging_active,    Code::busy,           Code::stale_update,     Code::not_downloaded,
    Code::configuration,     Code::network,        Code::too_large,        Code::invalid_manifest,
    Code::untrusted_package, Code::unsupported,    Code::invalid_package,  Code::install_failed,
    Code::cancelled,
};

// The reverse of `code_text`, for stored or peer-given texts.
constexpr std::optional<Code> code_from_text(std::string_view text) {
  // This is a linear scan, and since the texts are distinct at most one code matches. For example,
  // "invalid-data" gives `Code::invalid_data`, while "invalid_data" matches nothing.
  for (Code code : kAllCodes) {
    if (code_text(code) == text) return code;
  }
  // Empty or unknown text, including the enumerator spelling with underscores.
  return std::nullopt;
}

}  // namespace nimbrel::common
