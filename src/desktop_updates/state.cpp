/*
 * Keeps the shared update state behind one poison-aware lock. reset_update stops and clears it,
 * installing reads the phase, on_download_progress copies counts from a running download, and
 * emit_update_state sends each changed snapshot to the page. The generation counter, bumped on
 * every reset, lets progress from an older download be dropped.
 */
#include "desktop_updates/state.hpp"

#include <cstdio>
#include <exception>

#include "desktop_updates/snapshot_json.hpp"

namespace nimbrel::desktop_updates {

void reset_update(UpdateFields& fields) {
  // The running operation is told to stop before its trigger is dropped; current_version survives
  // the reset.
  if (fields.cancel) fields.cancel->fire();
  fields.cancel.reset();
  fields.pending.reset();
  // Callbacks tagged with the old generation now do nothing: for example, progress tagged 3
  // arriving after the counter has moved to 4.
  ++fields.generation;
  auto& snapshot = fields.snapshot;
  snapshot.phase = Phase::idle;
  snapshot.version.reset();
  snapshot.notes.reset();
  snapshot.token.reset();
  snapshot.downloaded = 0;
  snapshot.total.reset();
  snapshot.error.reset();
}

bool installing(const State& state) {
  auto fields = state.fields.lock();
  // A poisoned lock answers true, so callers treat the update as still installing.
  if (!fields) return true;
  return (*fields)->snapshot.phase == Phase::installing;
}

void emit_update_state(desktop::Events& events, const UpdateSnapshot& snapshot) noexcept {
  try {
    events.emit_text_to("main", kStateEvent, snapshot_json(snapshot));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "desktop updates: a state event was dropped: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "desktop updates: a state event was dropped\n");
  }
}

void on_download_progress(State& state, desktop::Events& events, std::uint64_t generation, std::uint64_t downloaded,
                          std::optional<std::uint64_t> total) {
  auto fields = state.fields.lock();
  // Both a poisoned lock and a stale generation drop the update silently, without an event.
  if (!fields || (*fields)->generation != generation) return;
  auto& snapshot = (*fields)->snapshot;
  snapshot.downloaded = downloaded;
  snapshot.total = total;
  emit_update_state(events, snapshot);
}

}  // namespace nimbrel::desktop_updates
