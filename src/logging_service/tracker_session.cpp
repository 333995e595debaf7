/*
 * Holds the helpers every operation relies on: clock-jump detection, lease comparison, locking,
 * lease drawing, and the reading and saving of the sealed records. The session in VaultState
 * carries an epoch and a key; read_records and save_records accept it only while the stored row
 * carries the same epoch, so lock_vault ends any session by writing a new epoch. Both also require
 * the stored revision to equal the page's expected one, so a stale page answers conflict instead
 * of overwriting a newer save.
 */
#include "logging_service/tracker_session.hpp"

#include <chrono>
#include <utility>

#include "common/sqlite.hpp"
#include "common/uuid.hpp"
#include "logging/records.hpp"
#include "logging/retention.hpp"
#include "logging_service/vault.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::fail;

// Both limits are 15 seconds, one on the monotonic clock and one on the wall clock.
constexpr Uptime kUptimeGapLimit = std::chrono::seconds(15);
constexpr std::uint64_t kWallStepLimitMs = 15'000;

TrackerResponse status_of(const VaultMeta& meta) {
  TrackerResponse response;
  // An unsealed row reads as off, a sealed one as locked.
  response.state = meta.sealed ? TrackerState::locked : TrackerState::off;
  response.revision = meta.revision;
  return response;
}

}  // namespace

bool take_tick(VaultState& state, std::uint64_t now_ms, Uptime uptime) {
  // An uptime that went backwards counts as no time elapsed rather than underflowing.
  const Uptime elapsed = uptime > state.last_tick_uptime ? uptime - state.last_tick_uptime : Uptime::zero();
  const std::uint64_t last_wall_ms = state.last_tick_wall_ms;
  state.last_tick_uptime = uptime;
  state.last_tick_wall_ms = now_ms;
  // With the last wall reading at 1,000,000 ms, a now of 1,020,000 steps 20,000 ms and counts as a
  // jump, as does any now below 1,000,000; the subtraction runs only when now is not behind.
  return elapsed > kUptimeGapLimit || now_ms < last_wall_ms || now_ms - last_wall_ms > kWallStepLimitMs;
}

bool lease_matches(const VaultState& state, std::string_view lease) {
  return state.lease.has_value() && *state.lease == lease;
}

TrackerResult stored_status(const VaultState& state) {
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  return status_of(*meta);
}

TrackerResult lock_vault(VaultState& state) {
  // State is cleared before the transaction starts, so even a failed write below leaves no
  // reachable session.
  state.pending_restore.reset();
  state.lease.reset();
  state.session.reset();

  common::sqlite::Transaction transaction(state.database);
  if (!transaction.began()) return fail(Code::failed);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  auto epoch = fresh_token(state.random);
  if (!epoch) return fail(epoch.error());
  if (auto written = write_epoch(state.database, *epoch); !written) return fail(written.error());
  if (!transaction.commit()) return fail(Code::failed);
  // The revision and the sealed columns are unchanged by a lock.
  return status_of(*meta);
}

std::optional<std::string> draw_uuid(const VaultState& state) {
  common::UuidBytes bytes{};
  if (!state.random(bytes)) return std::nullopt;
  return common::uuid_v4_text(bytes);
}

TrackerResult unlocked_response(VaultState& state, std::string revision, common::SecretJson records,
                                bool new_lease) {
  if (new_lease) {
    auto lease = draw_uuid(state);
    if (!lease) {
      // Without a lease the page cannot reach the session: close it rather than leave it open.
      state.lease.reset();
      state.session.reset();
      return fail(Code::unavailable);
    }
    state.lease = std::move(*lease);
  }
  TrackerResponse response;
  response.state = TrackerState::unlocked;
  response.revision = std::move(revision);
  response.records = std::move(records);
  response.lease = state.lease;
  return response;
}

common::Result<RevisionedRecords, common::Code> save_records(VaultState& state, std::string_view expected,
                                                             common::SecretJson records, std::uint64_t now_ms) {
  if (!state.session) return fail(Code::locked);
  // Validation and retention run before the transaction, so an invalid document fails without
  // touching the database.
  if (!logging::validate_tracker_records(records, now_ms, 3)) return fail(Code::invalid_data);
  logging::apply_retention(records, now_ms);

  common::sqlite::Transaction transaction(state.database);
  if (!transaction.began()) return fail(Code::failed);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  // An epoch mismatch means a lock happened since the session opened; the row must also be sealed,
  // because its stored salt is reused below.
  if (meta->epoch != state.session->epoch || !meta->sealed) return fail(Code::locked);
  if (meta->revision != expected) return fail(Code::conflict);
  // Only a key that still opens the stored row may replace it.
  if (auto stored = open_records(*meta, state.session->key, now_ms); !stored) return fail(stored.error());

  auto revision = fresh_token(state.random);
  if (!revision) return fail(revision.error());
  // The stored salt is kept, and only the revision is new.
  auto sealed = seal_records(records, *revision, meta->sealed->salt, state.session->key, state.random);
  if (!sealed) return fail(sealed.error());
  if (auto written = write_vault(state.database, *revision, state.session->epoch, *sealed); !written) {
    return fail(written.error());
  }
  if (!transaction.commit()) return fail(Code::failed);
  return RevisionedRecords{std::move(*revision), std::move(records)};
}

common::Result<RevisionedRecords, common::Code> read_records(const VaultState& state, std::string_view expected,
                                                             std::uint64_t now_ms) {
  if (!state.session) return fail(Code::locked);
  auto meta = read_vault_meta(state.database);
  if (!meta) return fail(meta.error());
  if (meta->epoch != state.session->epoch) return fail(Code::locked);
  if (meta->revision != expected) return fail(Code::conflict);
  auto records = open_records(*meta, state.session->key, now_ms);
  if (!records) return fail(records.error());
  // Retention applies to the answer only; the stored row keeps those records until the next save.
  logging::apply_retention(*records, now_ms);
  return RevisionedRecords{std::move(meta->revision), std::move(*records)};
}

}  // namespace nimbrel::logging_service
