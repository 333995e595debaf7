#pragma once
#include <optional>
#include <string>

#include "desktop/ports.hpp"

namespace nimbrel::desktop {

// The system zone as the backend accepts it: 1 to 64 bytes of UTF-8, else nothing.
std::optional<std::string> read_system_zone(System& system);

}  // namespace nimbrel::desktop
