#pragma once
// What the backend remembers about an update: the phase the page sees, the pending release and
// the generation that lets a newer operation or a reset win over a late outcome.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/poison_mutex.hpp"
#include "desktop/ports.hpp"
#include "desktop_updates/cancel_signal.hpp"
#include "desktop_updates/manifest.hpp"

namespace nimbrel::desktop_updates {

inline constexpr std::string_view kStateEvent = "desktop-update-state";
inline constexpr std::uint64_t kMaxPackageBytes = 26'214'400;

enum class Phase { idle, checking, current, available, downloading, ready, installing, installed, error };

struct UpdateSnapshot {
  Phase phase = Phase::idle;
  std::string current_version;
  std::optional<std::string> version;
  std::optional<std::string> notes;
  std::optional<std::string> token;
  std::uint64_t downloaded = 0;
  std::optional<std::uint64_t> total;
  std::optional<common::Code> error;
};

// The release found by the last check; after a download it also holds the package.
struct PendingUpdate {
  Release release;
  std::string token;
  std::optional<std::vector<std::uint8_t>> bytes;
};

struct UpdateFields {
  UpdateSnapshot snapshot;
  std::optional<PendingUpdate> pending;
  std::uint64_t generation = 0;
  // The running operation's stop signal; dropping it stops the operation too.
  std::optional<CancelSignal::Trigger> cancel;
};

struct State {
  explicit State(std::string current_version) : fields(UpdateFields{.snapshot = {.current_version = std::move(current_version)}}) {}
  // Mutable so that a read-only look (`installing`) can take the lock.
  mutable common::PoisonMutex<UpdateFields> fields;
};

// Stops whatever is running, drops what is pending and returns to "idle"; emits nothing.
void reset_update(UpdateFields& fields);

// True while an update installs, and when the update lock is poisoned.
bool installing(const State& state);

// Hands the snapshot to window "main" (call with the state's lock held, so events keep the order
// of the changes). The events port posts to the main loop, so this never waits for it. An event
// that cannot be made or posted (an allocation failing) is dropped with one line on standard
// error instead of throwing through the held lock, which would poison it and strand the phase:
// the command's answer carries the snapshot too.
void emit_update_state(desktop::Events& events, const UpdateSnapshot& snapshot) noexcept;

// Progress of the download that started at `generation`: dropped once a reset or a newer
// operation has moved the generation on, and when the lock is poisoned.
void on_download_progress(State& state, desktop::Events& events, std::uint64_t generation, std::uint64_t downloaded,
                          std::optional<std::uint64_t> total);

}  // namespace nimbrel::desktop_updates
