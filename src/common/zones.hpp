#pragma once
// IANA zone and link names of the build machine's tz database, in a sorted table generated at
// build time (the system library would also accept names such as "localtime").
#include <span>
#include <string_view>

namespace nimbrel::common {

// Sorted by byte order.
std::span<const std::string_view> zone_names();

// Exact lookup, letter case included.
bool is_zone_name(std::string_view name);

}  // namespace nimbrel::common
