// delete and forget: the operations that wipe the row and turn the tracker off.
#include <optional>
#include <string_view>
#include <utility>

#include "common/sqlite.hpp"
#include "logging_service/tracker_operations.hpp"
#include "logging_service/tracker_session.hpp"
#include "logging_service/vault.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::fail;

// Forget proceeds only when the request's confirmation equals this text byte for byte; anything
// else answers denied.
constexpr std::string_view kForgetConfirmation = "DELETE LOCAL LOGS";

// New revision and epoch, sealed columns cleared, committed: the tracker is off.
TrackerResult wipe_row(VaultState& state, common::sqlite::Transaction& transaction) {
  // Both tokens are drawn before anything is written, and each failure returns before the commit.
  auto revision = fresh_token(state.random);
  if (!revision) return fail(revision.error());
  auto epoch = fresh_token(state.random);
  if (!epoch) return fail(epoch.error());
  if (auto wiped = wipe_vault(state.database, *revision, *epoch); !wiped) return fail(wiped.error());
  if (!transaction.commit()) return fail(Code::failed);
  // Records and lease stay absent, so the answer writes both as null.
  TrackerResponse response;
  response.state = TrackerState::off;
  response.revision = std::move(*revision);
  return response;
}

}  // namespace

TrackerResult delete_records(VaultState& state, const DeleteRequest& request, std::uint64_t now_ms) {
  state.pending_restore.reset();
  state.pending_export.reset();
  if (!lease_matches(state, request.lease)) return fail(Code::locked);
  // From here on the tracker has no session, whatever the outcome; the taken key is wiped on return.
  state.lease.reset();
  const std::optional<UnlockedSession> taken = std::exchange(state.session, std::nullopt);

  common::sqlite::Transaction transaction(state.database);
  if (!transaction.began()) return fail(Code::failed);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  // A stale revision answers conflict, yet the session is already gone from the state.
  if (meta->revision != request.expected) return fail(Code::conflict);
  if (meta->sealed) {
    // A sealed row is wiped only when the session taken above belongs to the current epoch and its
    // key still opens the stored records; an unsealed row needs only the matching revision.
    if (!taken || meta->epoch != taken->epoch) return fail(Code::locked);
    if (auto stored = open_records(*meta, taken->key, now_ms); !stored) return fail(stored.error());
  }
  return wipe_row(state, transaction);
}

TrackerResult forget(VaultState& state, const ForgetRequest& request) {
  state.pending_restore.reset();
  // The lease goes even when the confirmation is refused below, so the page can no longer reach
  // the session afterwards.
  state.lease.reset();
  state.pending_export.reset();
  if (request.confirmation != kForgetConfirmation) return fail(Code::denied);
  state.session.reset();

  common::sqlite::Transaction transaction(state.database);
  if (!transaction.began()) return fail(Code::failed);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  // Unlike delete, no lease or key is needed: the confirmation text and the current revision
  // suffice, even for a sealed row.
  if (meta->revision != request.expected) return fail(Code::conflict);
  return wipe_row(state, transaction);
}

}  // namespace nimbrel::logging_service
