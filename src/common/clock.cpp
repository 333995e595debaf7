/*
 * Turns the realtime and monotonic clocks into whole milliseconds; a failed read gives 0.
 */
#include "common/clock.hpp"

#include <time.h>

namespace nimbrel::common {

std::uint64_t now_ms() {
  timespec now{};
  // A time before 1970 gives 0 rather than wrapping the unsigned cast.
  if (clock_gettime(CLOCK_REALTIME, &now) != 0 || now.tv_sec < 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

std::uint64_t uptime_ms() {
  timespec now{};
  if (clock_gettime(CLOCK_MONOTONIC, &now) != 0) return 0;
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}

}  // namespace nimbrel::common
