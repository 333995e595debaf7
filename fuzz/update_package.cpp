// A downloaded update package: gzip, the tar walk, the bundle rules and its Info.plist.
#include "desktop_updates/bundle_policy.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)desktop_updates::verify_update_bundle({data, size}, "0.1.3");
  return 0;
}
