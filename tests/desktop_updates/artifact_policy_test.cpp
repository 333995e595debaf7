#include "desktop_updates/artifact_policy.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace nimbrel::desktop_updates {
namespace {

using common::Code;

constexpr std::string_view kEndpoint = "https://updates.example.com/updates/stable.json";
constexpr std::string_view kGood = "https://updates.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz";

std::optional<Code> check(std::string_view artifact, std::string_view version = "1.4.0", std::string_view key = kTargetKey,
                          std::string_view endpoint = kEndpoint) {
  auto result = check_update_artifact(artifact, endpoint, version, key);
  if (result) return std::nullopt;
  return result.error();
}

TEST(CheckUpdateArtifact, AcceptsTheOnePackagePath) {
  EXPECT_EQ(check(kGood), std::nullopt);
  EXPECT_EQ(check("https://UPDATES.example.com:443/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz"), std::nullopt);
  EXPECT_EQ(check("https://updates.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz", "1.4.0", kTargetKey,
                  "https://updates.example.com:443/updates/stable.json"),
            std::nullopt);
  EXPECT_EQ(check("https://updates.example.com/downloads/Nimbrel-01.04.00-macos-arm64.app.tar.gz", "01.04.00", "darwin-aarch64"),
            std::nullopt);
  EXPECT_EQ(check("https://updates.example.com/downloads/Nimbrel-1.4.0-windows-x64-setup.exe", "1.4.0", "windows-x86_64-nsis"),
            std::nullopt);
  EXPECT_EQ(check("https://updates.example.com/downloads/Nimbrel-1.4.0-linux-amd64.deb", "1.4.0", "linux-x86_64-deb"),
            std::nullopt);
}

TEST(CheckUpdateArtifact, RefusesAnotherOrigin) {
  for (const char* url : {
           "https://updates.example.com:8443/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "https://other.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "http://updates.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "http://updates.example.com:443/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "ftp://updates.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "https://updates.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz ",
           // Read as common::split_url reads them for the fetch: another host, or no URL at all.
           "https://updates.example.com:443@evil.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "https://updates.example.com\\@evil.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "https://updates.example.com\\downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "https://updates.example.com%2f@evil.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "https://updates.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz\t",
           "data:text/plain,Nimbrel",
           "",
       }) {
    EXPECT_EQ(check(url), Code::untrusted_package) << url;
  }
}

// Packages are fetched over HTTPS only: an all-HTTP pair of the same origin is still refused.
TEST(CheckUpdateArtifact, RefusesPlainHttpEvenOnTheSameOrigin) {
  EXPECT_EQ(check("http://updates.example.com/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz", "1.4.0", kTargetKey,
                  "http://updates.example.com/updates/stable.json"),
            Code::untrusted_package);
  EXPECT_EQ(check(kGood, "1.4.0", kTargetKey, "not a url"), Code::untrusted_package);
}

TEST(CheckUpdateArtifact, RefusesVersionsThatAreNotThreeDigitGroups) {
  for (const char* version : {"1.4", "1.4.0.1", "1.4.0-beta", "1.4.0+b1", "1..0", ".4.0", "1.4.", "", "v1.4.0", "-1.4.0"}) {
    std::string url = "https://updates.example.com/downloads/Nimbrel-" + std::string(version) + "-linux-x86_64.app.tar.gz";
    EXPECT_EQ(check(url, version), Code::invalid_manifest) << version;
    EXPECT_FALSE(is_release_version(version)) << version;
  }
  EXPECT_FALSE(is_release_version("1.4.\u0660"));  // a non-ASCII digit
  EXPECT_FALSE(is_release_version("1. 4.0"));
  EXPECT_TRUE(is_release_version("0.0.0"));
  EXPECT_TRUE(is_release_version("007.10.123"));
}

TEST(CheckUpdateArtifact, RefusesUnknownTargetKeys) {
  EXPECT_EQ(check(kGood, "1.4.0", "linux-aarch64"), Code::unsupported);
  EXPECT_EQ(check(kGood, "1.4.0", ""), Code::unsupported);
}

TEST(CheckUpdateArtifact, RefusesAnyOtherPath) {
  for (const char* path : {
           "/downloads/Nimbrel-1.4.1-linux-x86_64.app.tar.gz",
           "/downloads/nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz/",
           "/downloads//Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "/downloads/./Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "/x/../downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "/downloads/Nimbrel-1.4.0-linux%2Dx86_64.app.tar.gz",
           "/downloads/Nimbrel-1.4.0-macos-arm64.app.tar.gz",
           "/Downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
           "",
       }) {
    EXPECT_EQ(check("https://updates.example.com" + std::string(path)), Code::untrusted_package) << path;
  }
}

TEST(CheckUpdateArtifact, RefusesUserPasswordQueryAndFragmentEvenEmpty) {
  const std::string path = "/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz";
  for (const std::string& url : {
           "https://updates.example.com" + path + "?",
           "https://updates.example.com" + path + "?a=1",
           "https://updates.example.com" + path + "#",
           "https://updates.example.com" + path + "#x",
           "https://me@updates.example.com" + path,
           "https://@updates.example.com" + path,
           "https://:pw@updates.example.com" + path,
       }) {
    EXPECT_EQ(check(url), Code::untrusted_package) << url;
  }
}

// The first failing check decides: origin before version before target before path.
TEST(CheckUpdateArtifact, ChecksInOrder) {
  EXPECT_EQ(check("https://other.example.com/x", "bad", "bad"), Code::untrusted_package);
  EXPECT_EQ(check("https://updates.example.com/x?", "bad", "bad"), Code::invalid_manifest);
  EXPECT_EQ(check("https://updates.example.com/x?", "1.4.0", "bad"), Code::unsupported);
}

}  // namespace
}  // namespace nimbrel::desktop_updates
