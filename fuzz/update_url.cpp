// The URL splitter, the package address policy and the navigation filter, which reads addresses
// with the same splitter. Input: package URL, endpoint URL, version and target key, separated by
// NUL bytes.
#include "common/url.hpp"
#include "desktop_updates/artifact_policy.hpp"
#include "fuzz_input.hpp"
#include "lib/navigation.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::split_parts(fuzz::as_text(data, size), 4);
  const desktop::AssetOrigins origins{.scheme = "nimbrel", .http_alias = "nimbrel.localhost"};
  for (const auto part : parts) {
    if (auto url = common::split_url(part); url) (void)common::default_port(url->scheme);
    (void)lib::allow_navigation(origins, part);
  }
  (void)desktop_updates::is_release_version(parts[2]);
  (void)desktop_updates::check_update_artifact(parts[0], parts[1], parts[2], parts[3]);
  return 0;
}
