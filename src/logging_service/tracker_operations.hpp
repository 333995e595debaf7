#pragma once
// The operations behind `handle_logging_request`, one per request kind.
#include <cstdint>

#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_keys.hpp"
#include "logging_service/tracker_request.hpp"
#include "logging_service/tracker_response.hpp"

namespace nimbrel::logging_service {

// Passphrase operations: each takes a key derived before the lock was taken.
TrackerResult enroll(VaultState& state, const EnrollRequest& request, PreparedKeys& keys, std::uint64_t now_ms);
TrackerResult unlock(VaultState& state, const UnlockRequest& request, PreparedKeys& keys, std::uint64_t now_ms);
TrackerResult change_secret(VaultState& state, const ChangeSecretRequest& request, PreparedKeys& keys,
                            std::uint64_t now_ms);

// Operations on the unlocked document.
TrackerResult save(VaultState& state, SaveRequest request, std::uint64_t now_ms);
TrackerResult export_records(VaultState& state, const ExportRequest& request, PreparedKeys& keys, std::uint64_t now_ms,
                             Uptime uptime);
TrackerResult preview_restore(VaultState& state, const PreviewRestoreRequest& request, PreparedKeys& keys,
                              std::uint64_t now_ms);
TrackerResult restore(VaultState& state, const RestoreRequest& request, std::uint64_t now_ms);

// Operations that wipe the row.
TrackerResult delete_records(VaultState& state, const DeleteRequest& request, std::uint64_t now_ms);
TrackerResult forget(VaultState& state, const ForgetRequest& request);

}  // namespace nimbrel::logging_service
