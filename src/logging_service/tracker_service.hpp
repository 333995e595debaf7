#pragma once
// The tracker service: runs one decoded request against the vault state, with the keys prepared
// for it before the lock was taken (tracker_keys.hpp). The caller holds the tracker's lock for the
// whole call and passes the wall clock (epoch milliseconds) and the monotonic uptime.
#include <cstdint>

#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_keys.hpp"
#include "logging_service/tracker_request.hpp"
#include "logging_service/tracker_response.hpp"

namespace nimbrel::logging_service {

// Locks first when the clocks jumped while a lease is held, then runs the operation. The request
// and the keys are consumed, so its passphrases and the keys are wiped when the call returns, on
// every path.
TrackerResult handle_logging_request(VaultState& state, TrackerRequest request, PreparedKeys keys, std::uint64_t now_ms,
                                     Uptime uptime);

}  // namespace nimbrel::logging_service
