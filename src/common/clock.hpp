#pragma once
#include <cstdint>

namespace nimbrel::common {

// Wall clock as epoch milliseconds (whole seconds * 1000 + nanoseconds / 1e6, truncated);
// 0 before 1970.
std::uint64_t now_ms();

// Monotonic uptime in milliseconds; it does not advance while the machine sleeps.
std::uint64_t uptime_ms();

}  // namespace nimbrel::common
