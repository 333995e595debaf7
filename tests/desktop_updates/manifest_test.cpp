/*
 * Tests read_manifest, which takes the release for one target platform out of a JSON manifest, and
 * is_newer_version, which compares a candidate version with the running one.
 */
#include "desktop_updates/manifest.hpp"

#include <gtest/gtest.h>

namespace nimbrel::desktop_updates {
namespace {

// Unknown keys such as "extra" and other platforms' entries sit beside the one read, and they must
// not cause rejection.
constexpr const char* kManifest = R"({"version":"1.4.0","notes":"Faster dial","pub_date":"2026-01-02T03:04:05Z",
  "platforms":{"linux-x86_64":{"url":"https://u.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz",
  "signature":"sig"},"darwin-aarch64":{"url":"x","signature":"y"}},"extra":true})";

TEST(Manifest, ReadsTheReleaseForTheTarget) {
  auto release = read_manifest(kManifest, "linux-x86_64");
  ASSERT_TRUE(release);
  EXPECT_EQ(release->version, "1.4.0");
  EXPECT_EQ(release->notes, "Faster dial");
  EXPECT_EQ(release->pub_date, "2026-01-02T03:04:05Z");
  EXPECT_EQ(release->url, "https://u.example/downloads/Nimbrel-1.4.0-linux-x86_64.app.tar.gz");
  EXPECT_EQ(release->signature, "sig");
}

TEST(Manifest, NotesAndDateAreOptional) {
  // A null notes value and a missing pub_date both read as empty optionals.
  auto release = read_manifest(R"({"version":"1.4.0","notes":null,"platforms":{"t":{"url":"u","signature":"s"}}})", "t");
  ASSERT_TRUE(release);
  EXPECT_FALSE(release->notes);
  EXPECT_FALSE(release->pub_date);
}

TEST(Manifest, RefusesWhatItCannotRead) {
  // Rejected are empty or non-JSON text, a non-object, no platforms, a numeric version, notes or
  // pub_date of the wrong type, no entry for the target, a missing signature, a null url and a
  // platform entry that is a string.
  for (const char* text : {
           "", "not json", "[]", R"({"version":"1.4.0"})",
           R"({"version":1,"platforms":{"t":{"url":"u","signature":"s"}}})",
           R"({"version":"1.4.0","notes":5,"platforms":{"t":{"url":"u","signature":"s"}}})",
           R"({"version":"1.4.0","pub_date":[],"platforms":{"t":{"url":"u","signature":"s"}}})",
           R"({"version":"1.4.0","platforms":{"other":{"url":"u","signature":"s"}}})",
           R"({"version":"1.4.0","platforms":{"t":{"url":"u"}}})",
           R"({"version":"1.4.0","platforms":{"t":{"signature":"s","url":null}}})",
           R"({"version":"1.4.0","platforms":{"t":"u"}})",
       }) {
    auto release = read_manifest(text, "t");
    ASSERT_FALSE(release) << text;
    EXPECT_EQ(release.error(), common::Code::invalid_manifest) << text;
  }
}

TEST(VersionOrder, ComparesThreeNumericGroups) {
  struct Case {
    const char* candidate;
    const char* running;
    std::optional<bool> newer;
  };
  // Groups compare as numbers, not text: "1.3.10" beats "1.3.9", and leading zeros compare equal.
  // Groups past the 64-bit range still compare, so "1.0.18446744073709551616" is newer than
  // "1.0.18446744073709551615". Anything but three digit-only groups on both sides gives nullopt
  // rather than false.
  const Case cases[] = {
      {"1.4.0", "1.3.9", true},
      {"1.4.0", "1.4.0", false},
      {"1.3.10", "1.3.9", true},
      {"01.004.000", "1.4.0", false},
      {"0.0.0", "0.0.1", false},
      {"2.0.0", "10.0.0", false},
      {"1.0.99999999999999999999999999", "1.0.18446744073709551615", true},
      {"1.0.18446744073709551616", "1.0.18446744073709551615", true},
      {"1.4", "1.3.0", std::nullopt},
      {"1.4.0.1", "1.3.0", std::nullopt},
      {"1.4.0-beta", "1.3.0", std::nullopt},
      {"1..0", "1.3.0", std::nullopt},
      {"+1.4.0", "1.3.0", std::nullopt},
      {"1.4.0", "dev", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(is_newer_version(c.candidate, c.running), c.newer) << c.candidate << " " << c.running;
}

}  // namespace
}  // namespace nimbrel::desktop_updates
