#pragma once
// A strict splitter for the absolute URLs the update flow meets (manifest and package addresses).
// Our own rather than a library's, because the package rule must tell an empty query, fragment or
// user name ("?", "#", "@") from none, and must see the path exactly as written.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::desktop_updates {

struct UrlParts {
  std::string scheme;                   // lower-cased
  std::optional<std::string> user;      // present when the authority has "@", even if empty
  std::optional<std::string> password;  // present when the user part has ":", even if empty
  std::string host;                     // lower-cased, never empty; an IPv6 literal keeps its brackets
  std::optional<std::uint16_t> port;    // only when written
  std::string path;                     // as written, percent-encoding kept; may be empty
  std::optional<std::string> query;     // after "?", may be empty
  std::optional<std::string> fragment;  // after "#", may be empty
};

// Splits "scheme://[user[:password]@]host[:port][path][?query][#fragment]". Anything else, and any
// character outside the URL grammar (controls, spaces, non-ASCII, a stray "%"), answers nullopt.
std::optional<UrlParts> split_url(std::string_view text);

// The port a scheme uses when none is written: https 443, http 80; nullopt for other schemes.
std::optional<std::uint16_t> default_port(std::string_view scheme);

}  // namespace nimbrel::desktop_updates
