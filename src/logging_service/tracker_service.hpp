#pragma once
// The tracker service: runs one decoded request against the vault state. The caller holds the
// tracker's lock for the whole call and passes the wall clock (epoch milliseconds) and the
// monotonic uptime.
#include <cstdint>

#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_request.hpp"
#include "logging_service/tracker_response.hpp"

namespace nimbrel::logging_service {

// Locks first when the clocks jumped while a lease is held, then runs the operation. The request
// is consumed, so its passphrases are wiped when the call returns, on every path.
TrackerResult handle_logging_request(VaultState& state, TrackerRequest request, std::uint64_t now_ms, Uptime uptime);

}  // namespace nimbrel::logging_service
