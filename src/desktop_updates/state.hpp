#pragma once
// What the backend remembers about an update: the phase the page sees, the pending release and
// the generation that lets a newer operation or a reset win over a late outcome.
#include <cstdint>
#include <optional>
#include <string>

#include "common/poison_mutex.hpp"

namespace nimbrel::desktop_updates {

enum class Phase { idle, checking, current, available, downloading, ready, installing, installed, error };

struct UpdateSnapshot {
  Phase phase = Phase::idle;
  std::string current_version;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> token;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  std::optional<std::string> error;
};

struct UpdateFields {
  UpdateSnapshot snapshot;
  std::uint64_t generation = 0;
};

struct State {
  explicit State(std::string current_version) : fields(UpdateFields{.snapshot = {.current_version = std::move(current_version)}}) {}
  // Mutable so that a read-only look (`installing`) can take the lock.
  mutable common::PoisonMutex<UpdateFields> fields;
};

// Drops whatever is pending or running and returns to "idle"; emits nothing.
void reset_update(UpdateFields& fields);

// True while an update installs, and when the update lock is poisoned.
bool installing(const State& state);

}  // namespace nimbrel::desktop_updates
