/*
 * Checks that page_origin reduces a URI to its scheme, host and explicit port, dropping path,
 * query and fragment. It must give an empty string for user information, a missing host,
 * unparseable text, or empty input.
 */
#include "desktop/gtk/page_origin.hpp"

#include <gtest/gtest.h>

namespace nimbrel::desktop::gtk {
namespace {

TEST(PageOrigin, IsSchemeHostAndPort) {
  const std::pair<const char*, const char*> cases[] = {
      {"nimbrel://localhost/index.html", "nimbrel://localhost"},
      {"nimbrel://localhost/", "nimbrel://localhost"},
      {"nimbrel://localhost/assets/a.js?x=1#top", "nimbrel://localhost"},
      {"nimbrel://localhost:8080/index.html", "nimbrel://localhost:8080"},
      {"https://example.org/path", "https://example.org"},
      {"nimbrel://user@localhost/", ""},       // user information is never our page
      {"nimbrel://user:@localhost/", ""},
      {"about:blank", ""},                     // no host
      {"", ""},
      {"not a uri", ""},
  };
  for (const auto& [uri, origin] : cases) EXPECT_EQ(page_origin(uri), origin) << uri;
}

TEST(PageOrigin, RefusesAnEmbeddedNul) {
  // The view is 26 bytes long, so the NUL and the text after it reach page_origin.
  EXPECT_EQ(page_origin(std::string_view("nimbrel://localhost\0.evil/", 26)), "");
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
