// The release manifest the update server sends, and the version comparison it leads to.
#include "desktop_updates/artifact_policy.hpp"
#include "desktop_updates/manifest.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto release = desktop_updates::read_manifest(fuzz::as_text(data, size), desktop_updates::kTargetKey);
  if (!release) return 0;
  (void)desktop_updates::is_newer_version(release->version, "0.1.3");
  (void)desktop_updates::check_update_artifact(release->url, "https://updates.example.org/latest.json",
                                               release->version, desktop_updates::kTargetKey);
  return 0;
}
