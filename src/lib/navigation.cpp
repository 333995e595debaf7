#include "lib/navigation.hpp"

#include "common/url.hpp"

namespace nimbrel::lib {

// Read with the one strict splitter: an address it refuses (a backslash, a control, an escape in
// the host, a second "@") goes nowhere, and what passes means to the filter what it means to the
// update policy. An empty user name or password still counts as credentials.
bool allow_navigation(const desktop::AssetOrigins& origins, std::string_view url) {
  const auto parts = common::split_url(url);
  if (!parts || parts->user || parts->password) return false;
  if (parts->scheme == origins.scheme) return parts->host == "localhost" && !parts->port;
  if (const auto default_port = common::default_port(parts->scheme)) {
    const bool port_given = parts->port && *parts->port != *default_port;
    return !origins.http_alias.empty() && parts->host == origins.http_alias && !port_given;
  }
  return false;
}

}  // namespace nimbrel::lib
