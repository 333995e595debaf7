/*
 * Tests read_update_settings, which parses updater configuration JSON into an endpoint, a public
 * key and a CA file, and refuses anything the updater cannot use with Code::configuration. The
 * cases cover the values this build ships, the test variant whose update_configuration reads its
 * values from environment variables, and a list of malformed texts.
 */
#include "desktop_updates/configuration.hpp"

#include <gtest/gtest.h>

#include "desktop_updates/configuration_values.hpp"
#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop_updates {
namespace {

TEST(UpdateConfiguration, TheBuildsServerIsAnHttpsEndpointWithItsKey) {
  // configuration_text builds the configuration JSON from an endpoint and a key; no CA file is
  // given here.
  auto settings = read_update_settings({.text = configuration_text(kShippedEndpoint, kShippedPublicKey), .ca_file = {}});
  ASSERT_TRUE(settings);
  EXPECT_TRUE(settings->endpoint.starts_with("https://"));
  EXPECT_TRUE(settings->endpoint.ends_with("/updates/stable.json"));
  EXPECT_EQ(settings->public_key, kShippedPublicKey);
}

TEST(UpdateConfiguration, TheTestVariantTakesItsServerFromTheEnvironment) {
  // The expected values show that the endpoint, the key and the CA path from these variables pass
  // through unchanged.
  testing::ScopedEnv endpoint("NIMBREL_TEST_UPDATE_ENDPOINT", "https://127.0.0.1:4443/updates/stable.json");
  testing::ScopedEnv key("NIMBREL_TEST_UPDATE_PUBLIC_KEY", "a2V5");
  testing::ScopedEnv ca("NIMBREL_TEST_UPDATE_CA_FILE", "/tmp/ca.pem");
  auto settings = read_update_settings(update_configuration());
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->endpoint, "https://127.0.0.1:4443/updates/stable.json");
  EXPECT_EQ(settings->public_key, "a2V5");
  EXPECT_EQ(settings->ca_file, "/tmp/ca.pem");
}

TEST(UpdateConfiguration, RefusesWhatTheUpdaterCannotUse) {
  // Refused in order: empty and broken JSON, a non-object, no updater section, a public key that
  // is absent, not a string or empty, endpoints that are an empty array or not an array, and
  // endpoints that are not https URLs.
  for (const char* text : {
           "", "{", "[]", R"({"plugins":{}})",
           R"({"plugins":{"updater":{"endpoints":["https://u.example/updates/stable.json"]}}})",
           R"({"plugins":{"updater":{"pubkey":7,"endpoints":["https://u.example/updates/stable.json"]}}})",
           R"({"plugins":{"updater":{"pubkey":"","endpoints":["https://u.example/updates/stable.json"]}}})",
           R"({"plugins":{"updater":{"pubkey":"k","endpoints":[]}}})",
           R"({"plugins":{"updater":{"pubkey":"k","endpoints":"https://u.example/updates/stable.json"}}})",
           R"({"plugins":{"updater":{"pubkey":"k","endpoints":["http://u.example/updates/stable.json"]}}})",
           R"({"plugins":{"updater":{"pubkey":"k","endpoints":["file:///updates/stable.json"]}}})",
           R"({"plugins":{"updater":{"pubkey":"k","endpoints":["not a url"]}}})",
       }) {
    auto settings = read_update_settings({.text = text, .ca_file = {}});
    // ASSERT stops the loop before error() could be read from a successful result.
    ASSERT_FALSE(settings) << text;
    EXPECT_EQ(settings.error(), common::Code::configuration) << text;
  }
}

}  // namespace
}  // namespace nimbrel::desktop_updates
