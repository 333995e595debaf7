// enroll, unlock and change-secret: the operations that derive a key from a passphrase and open a
// new session under a new epoch.
#include <array>
#include <utility>

#include "common/sqlite.hpp"
#include "logging/records.hpp"
#include "logging/retention.hpp"
#include "logging_service/tracker_keys.hpp"
#include "logging_service/tracker_operations.hpp"
#include "logging_service/tracker_session.hpp"
#include "logging_service/vault.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::fail;

common::SecretJson empty_records() {
  common::SecretJson records = common::SecretJson::object();
  records["schemaVersion"] = 3u;
  records["dailyLogs"] = common::SecretJson::array();
  records["dailySessions"] = common::SecretJson::array();
  records["fastingSessions"] = common::SecretJson::array();
  records["entries"] = common::SecretJson::array();
  return records;
}

// The write shared by every operation that opens a session: a new revision and a new epoch, the
// document sealed under them, the row written and committed, and the session taken over.
TrackerResult seal_new_session(VaultState& state, common::sqlite::Transaction& transaction,
                               common::SecretJson records, const Salt& salt, common::SecureBytes key) {
  auto revision = fresh_token(state.random);
  if (!revision) return fail(revision.error());
  auto epoch = fresh_token(state.random);
  if (!epoch) return fail(epoch.error());
  auto sealed = seal_records(records, *revision, salt, key, state.random);
  if (!sealed) return fail(sealed.error());
  if (auto written = write_vault(state.database, *revision, *epoch, *sealed); !written) return fail(written.error());
  if (!transaction.commit()) return fail(Code::failed);
  state.session = UnlockedSession{std::move(*epoch), std::move(key)};
  return unlocked_response(state, std::move(*revision), std::move(records), true);
}

}  // namespace

TrackerResult enroll(VaultState& state, const EnrollRequest& request, PreparedKeys& keys, std::uint64_t now_ms) {
  state.pending_restore.reset();
  state.pending_export.reset();
  if (!request.consent) return fail(Code::denied);
  state.lease.reset();
  state.session.reset();

  auto derived = take_fresh_key(keys.secret);
  if (!derived) return fail(derived.error());
  common::SecretJson records = empty_records();
  if (!logging::validate_tracker_records(records, now_ms, 3)) return fail(Code::invalid_data);

  common::sqlite::Transaction transaction(state.database);
  if (!transaction.began()) return fail(Code::failed);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  if (meta->revision != request.expected || meta->sealed) return fail(Code::conflict);
  return seal_new_session(state, transaction, std::move(records), derived->salt, std::move(*derived->key));
}

TrackerResult unlock(VaultState& state, const UnlockRequest& request, PreparedKeys& keys, std::uint64_t now_ms) {
  state.pending_restore.reset();
  state.lease.reset();
  state.session.reset();

  // A stale page learns it before paying for a key derivation.
  auto before = read_vault_meta(state.database);
  if (!before) return fail(before.error());
  if (before->revision != request.expected) return fail(Code::conflict);

  common::sqlite::Transaction transaction(state.database);
  if (!transaction.began()) return fail(Code::failed);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  if (!meta->sealed) return fail(Code::locked);
  auto key = take_key(keys.secret, meta->sealed->salt);
  if (!key) return fail(key.error());
  auto records = open_records(*meta, *key, now_ms);
  if (!records) return fail(records.error());
  // Rewritten on every unlock, so retention reaches the disk and the old epoch is void.
  logging::apply_retention(*records, now_ms);
  return seal_new_session(state, transaction, std::move(*records), meta->sealed->salt, std::move(*key));
}

TrackerResult change_secret(VaultState& state, const ChangeSecretRequest& request, PreparedKeys& keys,
                            std::uint64_t now_ms) {
  if (!lease_matches(state, request.lease)) return fail(Code::locked);
  state.pending_restore.reset();
  if (!state.session) return fail(Code::locked);

  auto fresh = take_fresh_key(keys.secret);
  if (!fresh) return fail(fresh.error());

  common::sqlite::Transaction transaction(state.database);
  if (!transaction.began()) return fail(Code::failed);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  if (meta->epoch != state.session->epoch) return fail(Code::locked);
  if (meta->revision != request.expected) return fail(Code::conflict);
  if (!meta->sealed) return fail(Code::locked);
  // The old passphrase itself must open the row; the session's key is no proof of knowing it.
  auto old_key = take_key(keys.old, meta->sealed->salt);
  if (!old_key) return fail(old_key.error());
  auto records = open_records(*meta, *old_key, now_ms);
  if (!records) return fail(records.error());
  logging::apply_retention(*records, now_ms);
  return seal_new_session(state, transaction, std::move(*records), fresh->salt, std::move(*fresh->key));
}

}  // namespace nimbrel::logging_service
