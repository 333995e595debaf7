/*
 * Works out, under the tracker's lock, which salts a request's key derivations will need, then
 * derives the keys and decodes a restore's backup outside the lock, and finally hands each
 * prepared key to its operation once. plan_keys reads the vault row and the state and records a
 * fresh salt, the stored salt or a backup flag; prepare_keys reads only that plan and the request;
 * take_key and take_fresh_key move a key out and empty its slot. An empty slot at take time
 * answers conflict.
 */
#include "logging_service/tracker_keys.hpp"

#include <algorithm>
#include <utility>
#include <variant>

#include "logging_service/tracker_session.hpp"
#include "logging_service/vault.hpp"
#include "record_backup/export_container.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::fail;

// A salt drawn from the state's random source; a refused draw becomes unavailable, kept in the
// plan rather than answered here.
common::Result<Salt, Code> fresh_salt(const VaultState& state) {
  Salt salt{};
  if (!state.random(salt)) return fail(Code::unavailable);
  return salt;
}

// The stored salt, when the row is sealed, still at `expected` and, given an epoch, still opened
// under it.
std::optional<Salt> stored_salt(const VaultState& state, std::string_view expected, const std::string* epoch) {
  auto meta = read_vault_meta(state.database);
  if (!meta || !meta->sealed || meta->revision != expected) return std::nullopt;
  // Used by change-secret with the session's epoch, so a row relocked since the session opened
  // yields no old salt.
  if (epoch != nullptr && meta->epoch != *epoch) return std::nullopt;
  return meta->sealed->salt;
}

bool session_reachable(const VaultState& state, std::string_view lease) {
  return lease_matches(state, lease) && state.session.has_value();
}

std::optional<DerivedKey> derived(const std::optional<common::Result<Salt, Code>>& salt, std::string_view passphrase,
                                  const KeyDerivation& derive) {
  // Three outcomes: no planned salt gives no key, a failed draw gives a zeroed salt with the
  // draw's failure as the key, and otherwise the key is derived with the drawn salt.
  if (!salt) return std::nullopt;
  if (!*salt) return DerivedKey{Salt{}, fail(salt->error())};
  return DerivedKey{**salt, derive(passphrase, **salt)};
}

}  // namespace

KeyPlan plan_keys(const VaultState& state, const TrackerRequest& request) {
  KeyPlan plan;
  if (const auto* enroll = std::get_if<EnrollRequest>(&request)) {
    // Without consent no salt is drawn, so no key is prepared for the enrolment.
    if (enroll->consent) plan.secret = fresh_salt(state);
  } else if (const auto* unlock = std::get_if<UnlockRequest>(&request)) {
    if (auto salt = stored_salt(state, unlock->expected, nullptr)) plan.secret = *salt;
  } else if (const auto* change = std::get_if<ChangeSecretRequest>(&request)) {
    if (session_reachable(state, change->lease)) {
      plan.secret = fresh_salt(state);
      plan.old = stored_salt(state, change->expected, &state.session->epoch);
    }
  } else if (const auto* exporting = std::get_if<ExportRequest>(&request)) {
    if (session_reachable(state, exporting->lease)) plan.secret = fresh_salt(state);
  } else if (const auto* preview = std::get_if<PreviewRestoreRequest>(&request)) {
    // Only a flag: the backup's own salt is read in prepare_keys, after decoding.
    plan.backup = session_reachable(state, preview->lease);
  }
  return plan;
}

PreparedKeys prepare_keys(const KeyPlan& plan, const TrackerRequest& request, const KeyDerivation& derive) {
  PreparedKeys keys;
  if (const auto* enroll = std::get_if<EnrollRequest>(&request)) {
    keys.secret = derived(plan.secret, enroll->secret, derive);
  } else if (const auto* unlock = std::get_if<UnlockRequest>(&request)) {
    keys.secret = derived(plan.secret, unlock->secret, derive);
  } else if (const auto* change = std::get_if<ChangeSecretRequest>(&request)) {
    keys.secret = derived(plan.secret, change->secret, derive);
    // The new passphrase first, as the operation checks them; a refused one ends it before the old.
    if (keys.secret && keys.secret->key && plan.old) keys.old = DerivedKey{*plan.old, derive(change->old, *plan.old)};
  } else if (const auto* exporting = std::get_if<ExportRequest>(&request)) {
    keys.secret = derived(plan.secret, exporting->secret, derive);
  } else if (const auto* preview = std::get_if<PreviewRestoreRequest>(&request); preview && plan.backup) {
    keys.backup = record_backup::decode_log_export(preview->backup);
    if (*keys.backup) {
      const auto salt = std::span<const unsigned char>(**keys.backup).subspan<record_backup::kHeaderBytes,
                                                                               common::crypto::kSaltBytes>();
      // Copied into the fixed-size array that DerivedKey stores, while the derivation itself uses
      // the span directly.
      Salt copied{};
      std::copy(salt.begin(), salt.end(), copied.begin());
      keys.secret = DerivedKey{copied, derive(preview->secret, salt)};
    }
  }
  return keys;
}

KeyResult take_key(std::optional<DerivedKey>& prepared, std::span<const unsigned char, common::crypto::kSaltBytes> salt) {
  if (!prepared || !std::equal(salt.begin(), salt.end(), prepared->salt.begin())) return fail(Code::conflict);
  // Moved out and the slot reset, so each prepared key serves one operation only.
  KeyResult key = std::move(prepared->key);
  prepared.reset();
  return key;
}

common::Result<DerivedKey, Code> take_fresh_key(std::optional<DerivedKey>& prepared) {
  if (!prepared) return fail(Code::conflict);
  // The salt travels with the key because export writes it into the container it encrypts.
  DerivedKey taken = std::move(*prepared);
  prepared.reset();
  if (!taken.key) return fail(taken.key.error());
  return taken;
}

}  // namespace nimbrel::logging_service
