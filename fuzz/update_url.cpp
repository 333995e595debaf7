// The URL splitter and the package address policy. Input: package URL, endpoint URL, version and
// target key, separated by NUL bytes.
#include "desktop_updates/artifact_policy.hpp"
#include "desktop_updates/url.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = fuzz::split_parts(fuzz::as_text(data, size), 4);
  for (const auto part : parts) {
    if (auto url = desktop_updates::split_url(part); url) (void)desktop_updates::default_port(url->scheme);
  }
  (void)desktop_updates::is_release_version(parts[2]);
  (void)desktop_updates::check_update_artifact(parts[0], parts[1], parts[2], parts[3]);
  return 0;
}
