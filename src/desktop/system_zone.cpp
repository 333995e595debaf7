/*
 * Fetches the port's zone name once per call and passes it on unchanged only when it fits.
 */
#include "desktop/system_zone.hpp"

#include "common/utf8.hpp"

namespace nimbrel::desktop {

std::optional<std::string> read_system_zone(System& system) {
  auto zone = system.time_zone_name();
  if (!zone || zone->empty() || zone->size() > 64 || !common::is_valid_utf8(*zone)) return std::nullopt;
  return zone;
}

}  // namespace nimbrel::desktop
