#pragma once
// The building blocks every tracker operation shares: the lease, the stored status, the lock, and
// reading and saving the records under the unlocked session. All run with the tracker's lock held.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"
#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_response.hpp"

namespace nimbrel::logging_service {

// A revision and the document stored (or read) under it.
struct RevisionedRecords {
  std::string revision;
  common::SecretJson records;
};

// Stores the new readings as the last tick and answers whether the clocks jumped since the
// previous one: uptime ahead by more than 15 s, or the wall clock back by any amount or ahead by
// more than 15,000 ms.
bool take_tick(VaultState& state, std::uint64_t now_ms, Uptime uptime);

// A lease is held and the given one equals it byte for byte.
bool lease_matches(const VaultState& state, std::string_view lease);

// "locked" or "off" by the stored row, never "unlocked".
TrackerResult stored_status(const VaultState& state);

// Drops the pending restore, the lease and the session and writes a new epoch, which voids the
// session for good. The pending export stays.
TrackerResult lock_vault(VaultState& state);

// Answers "unlocked" with the stored lease, after drawing a new one when asked. When no lease can
// be drawn the tracker is left locked (session and lease dropped) and the answer is "unavailable".
TrackerResult unlocked_response(VaultState& state, std::string revision, common::SecretJson records,
                                bool new_lease);

// Validates, retains and seals the document under a new revision, while the session's key still
// opens what is stored and `expected` is the stored revision.
common::Result<RevisionedRecords, common::Code> save_records(VaultState& state, std::string_view expected,
                                                             common::SecretJson records, std::uint64_t now_ms);

// The stored document, retained at now; nothing is written back.
common::Result<RevisionedRecords, common::Code> read_records(const VaultState& state, std::string_view expected,
                                                             std::uint64_t now_ms);

// A version-4 UUID from the state's random source.
std::optional<std::string> draw_uuid(const VaultState& state);

}  // namespace nimbrel::logging_service
