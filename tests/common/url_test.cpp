#include "common/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace nimbrel::common {
namespace {

TEST(SplitUrl, SplitsEveryPart) {
  auto url = split_url("HTTPS://me:secret@Updates.Example.COM:8443/a/%7Eb?x=1#top");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->scheme, "https");
  EXPECT_EQ(url->user, "me");
  EXPECT_EQ(url->password, "secret");
  EXPECT_EQ(url->host, "updates.example.com");
  EXPECT_EQ(url->port, 8443);
  EXPECT_EQ(url->path, "/a/%7Eb");  // as written
  EXPECT_EQ(url->query, "x=1");
  EXPECT_EQ(url->fragment, "top");
}

TEST(SplitUrl, TellsEmptyPartsFromMissingOnes) {
  auto bare = split_url("https://example.com/p");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->user);
  EXPECT_FALSE(bare->password);
  EXPECT_FALSE(bare->port);
  EXPECT_FALSE(bare->query);
  EXPECT_FALSE(bare->fragment);

  auto empty = split_url("https://@example.com/p?#");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->user, "");
  EXPECT_FALSE(empty->password);
  EXPECT_EQ(empty->query, "");
  EXPECT_EQ(empty->fragment, "");

  auto empty_password = split_url("https://:@example.com");
  ASSERT_TRUE(empty_password);
  EXPECT_EQ(empty_password->user, "");
  EXPECT_EQ(empty_password->password, "");
  EXPECT_EQ(empty_password->path, "");
}

TEST(SplitUrl, KeepsIpv6LiteralsAndPorts) {
  auto url = split_url("https://[::1]:8443/x");
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, "[::1]");
  EXPECT_EQ(url->port, 8443);
}

TEST(SplitUrl, RefusesMalformedText) {
  for (const char* text : {
           "", "example.com/p", "https:/example.com", "https:example.com", "1https://h/", "ht tp://h/",
           "https://", "https:///p", "https://h:/p", "https://h:65536/", "https://h:-1/", "https://h:8a/",
           "https://exa mple.com/", "https://h/a b", "https://h/a\tb", "https://h/\x01", "https://h/a\x7f",
           "https://h/%zz", "https://h/%4", "https://h/é", "https://h/a\\b", "https://h/<x>", "https://h/#a#b",
           "https://a@b@h/", "https://h%41/", "https://[::1/", "https://[::1]x/", "https://[zz]/",
           "https://h/p\n", "mailto:someone@example.com", "https://h/\"",
       }) {
    EXPECT_FALSE(split_url(text)) << text;
  }
}

// The forms other readers take apart differently (a web view, libcurl) have one reading here, or
// none: the fetch and the navigation filter act on exactly this.
TEST(SplitUrl, ReadsAmbiguousFormsOneWayOrNotAtAll) {
  struct Case {
    const char* text;
    std::optional<std::string> user;
    std::optional<std::string> password;
    std::string host;
    std::string path;
  };
  const Case read[] = {
      {"https://a@b", "a", std::nullopt, "b", ""},
      {"https://host:443@evil/p", "host", "443", "evil", "/p"},  // a user and password, not a port
      {"https://host/@evil/p", std::nullopt, std::nullopt, "host", "/@evil/p"},
      {"HTTPS://Host/P", std::nullopt, std::nullopt, "host", "/P"},
      {"https://host/a/../b", std::nullopt, std::nullopt, "host", "/a/../b"},  // as written
      {"nimbrel://LocalHost/", std::nullopt, std::nullopt, "LocalHost", "/"},  // case kept beyond http(s)
  };
  for (const auto& c : read) {
    auto url = split_url(c.text);
    ASSERT_TRUE(url) << c.text;
    EXPECT_EQ(url->user, c.user) << c.text;
    EXPECT_EQ(url->password, c.password) << c.text;
    EXPECT_EQ(url->host, c.host) << c.text;
    EXPECT_EQ(url->path, c.path) << c.text;
  }
  for (const char* text : {"https://host\\@evil/", "https://host\\evil/", "https:\\\\host/", "https://ho\tst/",
                           "https://host/p\r\n", "https://%68ost/", "https://host%2eevil/", "https://host%40evil/",
                           "https://a@b@evil/", "https://host:443:1/", " https://host/", "https://host/ "}) {
    EXPECT_FALSE(split_url(text)) << text;
  }
}

TEST(DefaultPort, KnowsHttpAndHttps) {
  EXPECT_EQ(default_port("https"), 443);
  EXPECT_EQ(default_port("http"), 80);
  EXPECT_FALSE(default_port("ftp"));
}

}  // namespace
}  // namespace nimbrel::common
