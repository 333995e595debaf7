// An Info.plist in any of its three forms (binary and XML through libplist, ASCII our own).
#include "desktop_updates/bundle_walk.hpp"
#include "desktop_updates/property_list.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The package walk reads no larger Info.plist.
  if (size > desktop_updates::kMaxInfoPlistSize) return 0;
  (void)desktop_updates::read_property_list({data, size});
  (void)desktop_updates::read_ascii_property_list(fuzz::as_text(data, size));
  return 0;
}
