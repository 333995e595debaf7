// save, export, preview-restore and restore: the operations on the document of an open session.
#include <utility>

#include "logging/retention.hpp"
#include "logging_service/tracker_keys.hpp"
#include "logging_service/tracker_operations.hpp"
#include "logging_service/tracker_session.hpp"
#include "record_backup/export_container.hpp"

namespace nimbrel::logging_service {
namespace {

using common::Code;
using common::fail;

// Summarises a backup's document for the page: sessions counts the dailySessions and
// fastingSessions arrays together, entries counts entries and dailyLogs together, and active comes
// from has_recording_session. It is called with the document after retention, so expired records
// are left out of both counts.
RestorePreview preview_of(std::string token, const common::SecretJson& records, std::size_t expired) {
  RestorePreview preview;
  preview.token = std::move(token);
  preview.sessions = records.at("dailySessions").size() + records.at("fastingSessions").size();
  preview.entries = records.at("entries").size() + records.at("dailyLogs").size();
  preview.expired = expired;
  preview.active = logging::has_recording_session(records);
  return preview;
}

}  // namespace

TrackerResult save(VaultState& state, SaveRequest request, std::uint64_t now_ms) {
  // Any save voids a pending restore, even a save refused below, so a later restore of that token
  // answers conflict.
  state.pending_restore.reset();
  if (!lease_matches(state, request.lease)) return fail(Code::locked);
  auto saved = save_records(state, request.expected, std::move(request.records), now_ms);
  if (!saved) return fail(saved.error());
  // False keeps the current lease; only restore draws a new one.
  return unlocked_response(state, std::move(saved->revision), std::move(saved->records), false);
}

TrackerResult export_records(VaultState& state, const ExportRequest& request, PreparedKeys& keys, std::uint64_t now_ms,
                             Uptime uptime) {
  if (!lease_matches(state, request.lease)) return fail(Code::locked);
  // The document read here has retention applied but is not written back, so the export holds only
  // unexpired records.
  auto current = read_records(state, request.expected, now_ms);
  if (!current) return fail(current.error());
  auto derived = take_fresh_key(keys.secret);
  if (!derived) return fail(derived.error());
  auto text = record_backup::encrypt_log_export_with_key(current->records, derived->salt, *derived->key, state.random);
  if (!text) return fail(text.error());
  // Kept with the uptime at which it was made; of the operations shown, only delete_records and
  // forget clear it.
  state.pending_export = PendingExport{*text, uptime};
  auto response = unlocked_response(state, std::move(current->revision), std::move(current->records), false);
  if (response) response->backup = std::move(*text);
  return response;
}

TrackerResult preview_restore(VaultState& state, const PreviewRestoreRequest& request, PreparedKeys& keys,
                              std::uint64_t now_ms) {
  if (!lease_matches(state, request.lease)) return fail(Code::locked);
  state.pending_restore.reset();
  // Proves the session, the epoch and `expected`; its document is what the page keeps showing.
  auto current = read_records(state, request.expected, now_ms);
  if (!current) return fail(current.error());

  // Decoded, and its key derived, before the lock was taken.
  if (!keys.backup) return fail(Code::conflict);
  const auto& container = *keys.backup;
  if (!container) return fail(container.error());
  // Takes the key derived from the salt stored right after the container's header; take_key
  // answers conflict when the prepared salt differs or none was prepared.
  auto key = take_key(keys.secret, std::span<const unsigned char>(*container)
                                       .subspan<record_backup::kHeaderBytes, common::crypto::kSaltBytes>());
  if (!key) return fail(key.error());
  auto previewed = record_backup::open_log_export_with_key(*container, *key, now_ms);
  if (!previewed) return fail(previewed.error());
  // Counted before and after retention: 120 records before and 115 after give an expired count of
  // 5.
  const std::size_t before = logging::record_count(*previewed);
  logging::apply_retention(*previewed, now_ms);
  const std::size_t after = logging::record_count(*previewed);
  auto token = draw_uuid(state);
  if (!token) return fail(Code::unavailable);

  RestorePreview preview = preview_of(*token, *previewed, before - after);
  // Holds the retained document with the revision the page saw; restore accepts it only with this
  // token and that revision.
  state.pending_restore = PendingRestore{std::move(*token), request.expected, std::move(*previewed)};
  auto response = unlocked_response(state, std::move(current->revision), std::move(current->records), false);
  if (response) response->preview = std::move(preview);
  return response;
}

TrackerResult restore(VaultState& state, const RestoreRequest& request, std::uint64_t now_ms) {
  if (!lease_matches(state, request.lease)) return fail(Code::locked);
  // Consumed by this request whatever follows.
  std::optional<PendingRestore> pending = std::exchange(state.pending_restore, std::nullopt);
  if (!pending || pending->token != request.token || pending->revision != request.expected) {
    return fail(Code::conflict);
  }
  auto saved = save_records(state, request.expected, std::move(pending->records), now_ms);
  if (!saved) return fail(saved.error());
  // True draws a new lease, so the page must use the lease in this answer from now on.
  return unlocked_response(state, std::move(saved->revision), std::move(saved->records), true);
}

}  // namespace nimbrel::logging_service
