#include "desktop/gtk/asset_scheme.hpp"

#include <gtest/gtest.h>

#include "desktop/gtk/brotli_helper.hpp"

namespace nimbrel::desktop::gtk {
namespace {

const std::string kPage = "<!doctype html><title>Nimbrel</title>";
const std::string kScript = "export const x = 1;";

class AssetScheme : public ::testing::Test {
 protected:
  // The members page_ and script_ are initialised before this body runs, so the table can refer to
  // their compressed bytes.
  AssetScheme() {
    // broken.css reuses the script's bytes but claims a plain size of 3, which does not match
    // them; the 500 test relies on this.
    assets_ = {
        {.path = "/index.html", .content_type = "text/html; charset=utf-8", .brotli = page_, .plain_size = kPage.size()},
        {.path = "/assets/index-A1b2C3d4.js",
         .content_type = "text/javascript; charset=utf-8",
         .brotli = script_,
         .plain_size = kScript.size()},
        {.path = "/assets/broken.css", .content_type = "text/css", .brotli = script_, .plain_size = 3},
    };
    // This is the page served for the bare host, with or without a trailing slash.
    context_.window.page = "/index.html";
    context_.assets = assets_;
  }

  std::vector<std::uint8_t> page_ = testing::brotli(kPage);
  std::vector<std::uint8_t> script_ = testing::brotli(kScript);
  std::vector<EmbeddedAsset> assets_;
  Context context_;
};

TEST_F(AssetScheme, ServesAssetsDecompressedWithTheirType) {
  // Query and fragment are dropped before the lookup.
  const std::tuple<const char*, const char*, std::string> cases[] = {
      {"nimbrel://localhost/index.html", "text/html; charset=utf-8", kPage},
      {"nimbrel://localhost/", "text/html; charset=utf-8", kPage},
      {"nimbrel://localhost", "text/html; charset=utf-8", kPage},
      {"nimbrel://localhost/index.html?reload=1#top", "text/html; charset=utf-8", kPage},
      {"nimbrel://localhost/assets/index-A1b2C3d4.js", "text/javascript; charset=utf-8", kScript},
  };
  for (const auto& [uri, type, body] : cases) {
    const auto answer = resolve_asset(context_, uri);
    EXPECT_EQ(answer.status, 200) << uri;
    EXPECT_EQ(answer.content_type, type) << uri;
    EXPECT_EQ(std::string(answer.body.begin(), answer.body.end()), body) << uri;
  }
}

TEST_F(AssetScheme, AnswersNotFoundForOtherPathsAndHosts) {
  // Lookups are exact: case, doubled slashes and a folder path all miss.
  for (const char* uri : {
           "nimbrel://localhost/missing.js",
           "nimbrel://localhost/INDEX.HTML",          // exact path only
           "nimbrel://localhost/assets/",
           "nimbrel://localhost//index.html",
           "nimbrel://evil.example/index.html",       // another host
           "nimbrel://localhost:1/index.html",        // a port
           "nimbrel://user@localhost/index.html",     // user information
           "nimbrel:///index.html",
       }) {
    const auto answer = resolve_asset(context_, uri);
    EXPECT_EQ(answer.status, 404) << uri;
    EXPECT_EQ(answer.content_type, "text/plain; charset=utf-8") << uri;
  }
}

TEST_F(AssetScheme, AnswersServerErrorForAnAssetThatDoesNotDecode) {
  EXPECT_EQ(resolve_asset(context_, "nimbrel://localhost/assets/broken.css").status, 500);
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
