#include "desktop_updates/state.hpp"

namespace nimbrel::desktop_updates {

void reset_update(UpdateFields& fields) {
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
  if (!fields) return true;
  return (*fields)->snapshot.phase == Phase::installing;
}

}  // namespace nimbrel::desktop_updates
