#pragma once
// The one strict splitter of absolute URLs: the update policy judges its parts, the update fetch
// hands the same parts to the HTTPS client (never the text again), and the navigation filter reads
// the web view's addresses with it. Our own rather than a library's, because the package rule must
// tell an empty query, fragment or user name ("?", "#", "@") from none, and must see the path
// exactly as written; whatever two parsers could read differently (backslashes, controls,
// escapes in the host, a second "@") is refused.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::common {

struct UrlParts {
  std::string scheme;                   // lower-cased
  std::optional<std::string> user;      // present when the authority has "@", even if empty
  std::optional<std::string> password;  // present when the user part has ":", even if empty
  std::string host;                     // never empty; lower-cased for http and https, whose host names
                                        // ignore case, else as written; an IPv6 literal keeps its brackets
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

}  // namespace nimbrel::common
