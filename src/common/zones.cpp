/*
 * Looks a name up in the generated zone table by binary search, which is correct only because the
 * table is sorted by byte order.
 */
#include "common/zones.hpp"

#include <algorithm>

namespace nimbrel::common {

bool is_zone_name(std::string_view name) {
  const auto names = zone_names();
  return std::binary_search(names.begin(), names.end(), name);
}

}  // namespace nimbrel::common
