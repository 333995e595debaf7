#pragma once
// Test-only: while a scan is armed, every block released through free() (where operator delete
// ends too) is searched for a marker before it is released. Blocks that a library releases
// inside realloc are not seen. Under the sanitizers, which own free(), there is no scan.
#include <cstddef>
#include <string_view>

namespace nimbrel::testing {

bool freed_block_scan_available();

// `marker` must stay alive and unchanged until the scan is disarmed (a literal).
void arm_freed_block_scan(std::string_view marker);

// Ends the scan and answers how many released blocks held the marker.
std::size_t disarm_freed_block_scan();

}  // namespace nimbrel::testing
