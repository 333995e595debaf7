#pragma once
// The export the page may save: only the text the last `export` made, only once, and only within
// 300 seconds of uptime after it was made.
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "logging_service/private_logging.hpp"

namespace nimbrel::private_logging {

inline constexpr std::chrono::seconds kPendingExportLifetime{300};

// Takes the pending export out of the state in every case; answers its text when it equals
// `contents` byte for byte and is younger than the lifetime at `now`, else nothing ("denied").
std::optional<std::string> take_pending_export(logging_service::VaultState& state, std::string_view contents,
                                               logging_service::Uptime now);

}  // namespace nimbrel::private_logging
