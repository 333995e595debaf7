#pragma once
// Runs one tracker request under the tracker's lock (its key derivations done before, without
// it), tied to the generation it was accepted under: a lock event (an invalidation, the watchdog,
// a later enroll, unlock, lock or forget) that came after the request was accepted makes it answer
// "locked" instead of acting on whatever session exists when it runs.
#include <cstdint>

#include "desktop/ports.hpp"
#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_request.hpp"
#include "logging_service/tracker_response.hpp"

namespace nimbrel::private_logging {

// The generation a request runs under. Enroll, unlock, lock and forget advance the counter and
// run under the value their own increment produced, never a second reading: a lock accepted
// in between would otherwise share that generation, run first, and leave the unlock free to
// open a session the page already believes locked.
std::uint64_t capture_generation(logging_service::PrivateLogging& tracker,
                                 const logging_service::TrackerRequest& request);

// Blocking (key derivation): runs on the blocking pool. The lock is held twice: briefly to read
// the salts the derivations need, then for the operation, which checks the row again. In between,
// each derivation waits for the tracker's derivation turn, holding no lock. The clocks
// are read once the lock is held the second time.
logging_service::TrackerResult run_logging_request(logging_service::PrivateLogging& tracker,
                                                   std::uint64_t captured,
                                                   logging_service::TrackerRequest request,
                                                   desktop::System& clocks);

}  // namespace nimbrel::private_logging
