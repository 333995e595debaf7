/*
 * Dispatches one decoded request to its operation after first checking the clocks: take_tick
 * records this request's readings on every call, and a jump while a lease is held locks the vault
 * before the operation runs, so that operation sees a locked tracker. The variant is visited with
 * a compile-time chain of type checks, each forwarding the state, the request and, for the
 * passphrase, export and preview operations, the prepared keys.
 */
#include "logging_service/tracker_service.hpp"

#include <type_traits>
#include <utility>
#include <variant>

#include "logging_service/tracker_operations.hpp"
#include "logging_service/tracker_session.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::fail;

TrackerResult touch(VaultState& state, const TouchRequest& request) {
  if (!lease_matches(state, request.lease)) return fail(Code::locked);
  // Answers the stored status, which reads locked or off even while the session is open; only the
  // lease check tells a live session apart.
  return stored_status(state);
}

}  // namespace

TrackerResult handle_logging_request(VaultState& state, TrackerRequest request, PreparedKeys keys, std::uint64_t now_ms,
                                     Uptime uptime) {
  // A sleep or a clock change since the last tick ends the session before anything else runs; the
  // lock's own answer does not matter here.
  if (take_tick(state, now_ms, uptime) && state.lease) (void)lock_vault(state);

  return std::visit(
      [&](auto& operation) -> TrackerResult {
        using Operation = std::decay_t<decltype(operation)>;
        if constexpr (std::is_same_v<Operation, StatusRequest>) {
          return stored_status(state);
        } else if constexpr (std::is_same_v<Operation, EnrollRequest>) {
          return enroll(state, operation, keys, now_ms);
        } else if constexpr (std::is_same_v<Operation, UnlockRequest>) {
          return unlock(state, operation, keys, now_ms);
        } else if constexpr (std::is_same_v<Operation, SaveRequest>) {
          // Save takes its request by value, so the document is moved out rather than copied.
          return save(state, std::move(operation), now_ms);
        } else if constexpr (std::is_same_v<Operation, DeleteRequest>) {
          return delete_records(state, operation, now_ms);
        } else if constexpr (std::is_same_v<Operation, LockRequest>) {
          return lock_vault(state);
        } else if constexpr (std::is_same_v<Operation, TouchRequest>) {
          return touch(state, operation);
        } else if constexpr (std::is_same_v<Operation, ChangeSecretRequest>) {
          return change_secret(state, operation, keys, now_ms);
        } else if constexpr (std::is_same_v<Operation, ForgetRequest>) {
          return forget(state, operation);
        } else if constexpr (std::is_same_v<Operation, ExportRequest>) {
          return export_records(state, operation, keys, now_ms, uptime);
        } else if constexpr (std::is_same_v<Operation, PreviewRestoreRequest>) {
          return preview_restore(state, operation, keys, now_ms);
        } else {
          // Makes a new request kind without its own branch fail to compile instead of falling
          // into restore.
          static_assert(std::is_same_v<Operation, RestoreRequest>);
          return restore(state, operation, now_ms);
        }
      },
      request);
}

}  // namespace nimbrel::logging_service
