#include "lib/navigation.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string>

namespace nimbrel::lib {
namespace {

struct UrlParts {
  std::string scheme;
  bool has_user = false;
  bool has_password = false;
  std::string host;
  bool has_port = false;
};

std::string lowercase(std::string_view text) {
  std::string lowered(text);
  std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lowered;
}

bool special(std::string_view scheme) { return scheme == "http" || scheme == "https"; }

// Splits what the filter looks at, as a browser reads the URL: the scheme and http(s) hosts are
// case-insensitive, and an empty or default port counts as none.
std::optional<UrlParts> parse(std::string_view url) {
  const auto colon = url.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  UrlParts parts;
  parts.scheme = lowercase(url.substr(0, colon));
  if (!std::all_of(parts.scheme.begin(), parts.scheme.end(),
                   [](unsigned char c) { return std::isalnum(c) || c == '+' || c == '-' || c == '.'; })) {
    return std::nullopt;
  }
  std::string_view rest = url.substr(colon + 1);
  if (rest.substr(0, 2) != "//") return parts;  // no authority: no host at all
  rest.remove_prefix(2);
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));

  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userinfo = authority.substr(0, at);
    const auto separator = userinfo.find(':');
    parts.has_user = !userinfo.substr(0, separator).empty();
    parts.has_password = separator != std::string_view::npos;
    authority.remove_prefix(at + 1);
  }

  std::string_view host = authority;
  std::string_view port;
  const auto port_colon = authority.rfind(':');
  const auto bracket = authority.rfind(']');
  if (port_colon != std::string_view::npos && (bracket == std::string_view::npos || port_colon > bracket)) {
    host = authority.substr(0, port_colon);
    port = authority.substr(port_colon + 1);
  }
  parts.host = special(parts.scheme) ? lowercase(host) : std::string(host);
  const std::string_view default_port = parts.scheme == "http" ? "80" : parts.scheme == "https" ? "443" : "";
  parts.has_port = !port.empty() && port != default_port;
  return parts;
}

}  // namespace

bool allow_navigation(const desktop::AssetOrigins& origins, std::string_view url) {
  const auto parts = parse(url);
  if (!parts) return false;
  if (parts->has_user || parts->has_password) return false;
  if (parts->scheme == origins.scheme) return parts->host == "localhost" && !parts->has_port;
  if (special(parts->scheme)) {
    return !origins.http_alias.empty() && parts->host == origins.http_alias && !parts->has_port;
  }
  return false;
}

}  // namespace nimbrel::lib
