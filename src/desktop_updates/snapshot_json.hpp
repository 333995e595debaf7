#pragma once
// The snapshot's JSON form: eight keys in declared order, absent values as null, compact.
#include <string>
#include <string_view>

#include "desktop_updates/state.hpp"

namespace nimbrel::desktop_updates {

std::string_view phase_text(Phase phase);

std::string snapshot_json(const UpdateSnapshot& snapshot);

}  // namespace nimbrel::desktop_updates
