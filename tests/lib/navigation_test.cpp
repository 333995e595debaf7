#include "lib/navigation.hpp"

#include <gtest/gtest.h>

namespace nimbrel::lib {
namespace {

TEST(Navigation, OnlyTheEmbeddedOriginPasses) {
  const desktop::AssetOrigins served_by_scheme{.scheme = "nimbrel", .http_alias = ""};
  const desktop::AssetOrigins with_alias{.scheme = "nimbrel", .http_alias = "nimbrel.localhost"};
  struct Case {
    const char* url;
    bool scheme_only;
    bool with_alias;
  };
  const Case cases[] = {
      {"nimbrel://localhost/index.html", true, true},
      {"nimbrel://localhost", true, true},
      {"NIMBREL://localhost/?q#f", true, true},
      {"nimbrel://localhost:8080/", false, false},
      {"nimbrel://user@localhost/", false, false},
      {"nimbrel://:@localhost/", false, false},  // an empty password still counts
      {"nimbrel://user:pw@localhost/", false, false},
      {"nimbrel://localhost.evil/", false, false},
      {"nimbrel://LOCALHOST/", false, false},
      {"http://nimbrel.localhost/", false, true},
      {"https://NIMBREL.localhost/index.html", false, true},
      {"https://nimbrel.localhost:443/", false, true},  // the default port is no port
      {"http://nimbrel.localhost:8080/", false, false},
      {"http://a@nimbrel.localhost/", false, false},
      {"https://example.org/", false, false},
      {"https://doi.org/10.1000/182", false, false},
      {"http://localhost/", false, false},
      {"file:///etc/passwd", false, false},
      {"about:blank", false, false},
      {"data:text/html,hi", false, false},
      {"javascript:alert(1)", false, false},
      {"", false, false},
      {"no-scheme", false, false},
      // Forms a looser reader takes for the embedded origin: the filter reads them as the update
      // policy and fetch do (common::split_url), and refuses what that refuses.
      {"nimbrel://localhost\\@evil.example/", false, false},
      {"https://nimbrel.localhost\\@evil.example/", false, false},
      {"http://nimbrel.localhost\\evil.example/", false, false},
      {"nimbrel://@localhost/", false, false},  // an empty user name still counts
      {"https://@nimbrel.localhost/", false, false},
      {"nimbrel://localhost:443@evil.example/", false, false},
      {"https://nimbrel.localhost:443@evil.example/", false, false},
      {"nimbrel://local\thost/", false, false},
      {"nimbrel://localhost/\n", false, false},
      {"nimbrel://%6cocalhost/", false, false},
      {"https://nimbrel%2elocalhost/", false, false},
      {"nimbrel://localhost:/", false, false},
      {"HTTPS://NIMBREL.LOCALHOST/", false, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(allow_navigation(served_by_scheme, c.url), c.scheme_only) << c.url;
    EXPECT_EQ(allow_navigation(with_alias, c.url), c.with_alias) << c.url;
  }
}

}  // namespace
}  // namespace nimbrel::lib
