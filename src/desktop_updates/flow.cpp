/*
 * Runs the desktop_update command: status and cancel answer from the update state at once, while
 * check, download and install each take a generation number and a cancel signal under the state's
 * lock, run without it, then write back through finish. Because the lock is held only to start and
 * to finish, status and cancel calls can arrive while an operation runs, and the generation
 * decides whether a finished operation may still write its outcome. check produces a
 * PendingUpdate, download adds its bytes and install consumes it; download and install each judge
 * the package address and the package again.
 */
#include "desktop_updates/flow.hpp"

#include <optional>
#include <string>
#include <utility>

#include "common/crypto/minisign.hpp"
#include "common/uuid.hpp"
#include "desktop_updates/artifact_policy.hpp"
#include "desktop_updates/bundle_policy.hpp"
#include "desktop_updates/snapshot_json.hpp"
#include "desktop_updates/state.hpp"
#include "desktop_updates/update_request.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Code;

// Manifest limits, applied in check only once a release is known to be newer.
constexpr std::size_t kMaxSignatureBytes = 2'048;
constexpr std::size_t kMaxNotesBytes = 8'000;

// What an operation leaves behind when it succeeds.
struct Outcome {
  Phase phase;
  std::optional<PendingUpdate> pending;
  std::filesystem::path restart_into;  // set by an install
};

using Body = common::Result<Outcome, Code>;

// One started operation: what it took from the state and how it reaches the state again.
struct Operation {
  // References into the caller's objects; an Operation lives only within run_desktop_update's
  // call.
  desktop::App& app;
  State& state;
  const UpdateHooks& hooks;
  // The state's generation when this operation started; finish writes nothing once the state has
  // moved past it.
  std::uint64_t generation;
  // Owned by the operation; the state keeps only its trigger, in f.cancel.
  CancelSignal signal;
  // Moved out of the state at start, so the state holds no pending update while the operation
  // runs.
  std::optional<PendingUpdate> pending;
  std::string current_version;
};

common::Result<void, Code> not_cancelled(const Operation& op) {
  if (op.signal.fired()) return common::fail(Code::cancelled);
  return {};
}

// Every operation judges the release's package address again before it goes further.
common::Result<void, Code> artifact_allowed(const Release& release) {
  return check_update_artifact(release.url, release.endpoint, release.version, kTargetKey);
}

common::Result<void, Code> signature_holds(std::span<const std::uint8_t> bytes, const Release& release) {
  // public_key here is the configured key that check copied into the release, not one from the
  // manifest.
  if (!common::crypto::verify_minisign(bytes, release.signature, release.public_key)) {
    return common::fail(Code::untrusted_package);
  }
  return {};
}

// The package checks that download and install both run: signature first, then contents.
common::Result<void, Code> package_holds(std::span<const std::uint8_t> bytes, const Release& release) {
  // Signature first, so the bundle walk only ever decompresses signed bytes.
  if (auto signed_ok = signature_holds(bytes, release); !signed_ok) return signed_ok;
  return verify_update_bundle(bytes, release.version);
}

Body check(Operation& op, const UpdateSettings& settings) {
  auto body = op.hooks.fetch({.url = settings.endpoint,
                              .max_bytes = kMaxManifestBytes,
                              .ca_file = settings.ca_file,
                              .cancel = &op.signal,
                              .progress = {}});
  if (!body) return common::fail(body.error());
  // A fetch that completed after cancellation still ends as cancelled.
  if (auto live = not_cancelled(op); !live) return common::fail(live.error());
  auto release = read_manifest(std::string_view(reinterpret_cast<const char*>(body->data()), body->size()), kTargetKey);
  if (!release) return common::fail(release.error());
  // Key and endpoint come from the settings and travel with the release into the later download
  // and install.
  release->public_key = settings.public_key;
  release->endpoint = settings.endpoint;

  // nullopt (an unreadable version) counts as a bad manifest; false means nothing newer, and the
  // outcome leaves no pending update.
  auto newer = is_newer_version(release->version, op.current_version);
  if (!newer) return common::fail(Code::invalid_manifest);
  if (!*newer) return Outcome{.phase = Phase::current, .pending = std::nullopt, .restart_into = {}};

  if (auto allowed = artifact_allowed(*release); !allowed) return common::fail(allowed.error());
  if (release->signature.size() > kMaxSignatureBytes || (release->notes && release->notes->size() > kMaxNotesBytes)) {
    return common::fail(Code::invalid_manifest);
  }
  // A fresh token ties later download and install calls to this release; run_desktop_update
  // answers stale-update when the caller's token differs.
  return Outcome{.phase = Phase::available,
                 .pending = PendingUpdate{.release = std::move(*release), .token = common::random_uuid_v4(), .bytes = {}},
                 .restart_into = {}};
}

Body download(Operation& op, const UpdateSettings& settings) {
  // op.pending is always set here: run_desktop_update refuses download with stale-update when
  // nothing is pending.
  PendingUpdate pending = std::move(*op.pending);
  const Release& release = pending.release;
  if (auto allowed = artifact_allowed(release); !allowed) return common::fail(allowed.error());
  // Progress is reported with this operation's generation along with the byte counts.
  auto progress = [&op](std::uint64_t received, std::optional<std::uint64_t> total) {
    on_download_progress(op.state, op.app.events, op.generation, received, total);
  };
  auto bytes = op.hooks.fetch({.url = release.url,
                               .max_bytes = kMaxPackageBytes,
                               .ca_file = settings.ca_file,
                               .cancel = &op.signal,
                               .progress = progress});
  if (!bytes) return common::fail(bytes.error());
  if (auto live = not_cancelled(op); !live) return common::fail(live.error());
  if (auto held = package_holds(*bytes, release); !held) return common::fail(held.error());
  // Bytes are kept only after both checks pass.
  pending.bytes = std::move(*bytes);
  return Outcome{.phase = Phase::ready, .pending = std::move(pending), .restart_into = {}};
}

Body install(Operation& op) {
  // Read in place, not moved; on failure finish drops the pending update anyway.
  const PendingUpdate& pending = *op.pending;
  // An update that was checked but not downloaded has no bytes yet.
  if (!pending.bytes) return common::fail(Code::not_downloaded);
  const Release& release = pending.release;
  if (auto allowed = artifact_allowed(release); !allowed) return common::fail(allowed.error());
  // The kept bytes are checked again rather than trusted from the download.
  if (auto held = package_holds(*pending.bytes, release); !held) return common::fail(held.error());
  // Only now, with every check passed, does the tracker lock: no unlocked tracker survives the
  // restart.
  op.hooks.lock_tracker();
  auto executable = op.hooks.install(*pending.bytes);
  // Whatever code the hook gave is replaced by install_failed.
  if (!executable) return common::fail(Code::install_failed);
  return Outcome{.phase = Phase::installed, .pending = std::nullopt, .restart_into = std::move(*executable)};
}

Body run_body(Operation& op, Op kind) {
  // Settings are read afresh for each operation, so a bad configuration fails even install, which
  // uses none of them.
  auto settings = read_update_settings(op.hooks.configuration);
  if (!settings) return common::fail(settings.error());
  switch (kind) {
    case Op::check: return check(op, *settings);
    case Op::download: return download(op, *settings);
    // default covers install only: cancel and status return earlier, in run_desktop_update.
    default: return install(op);
  }
}

// A step that throws (an allocation, a hook) ends its operation like any other failure, so the
// running phase written at the start never outlives the operation.
Body run_guarded(Operation& op, Op kind) {
  try {
    return run_body(op, kind);
  } catch (...) {
    // The exception is dropped; the state shows the generic failed code.
    return common::fail(Code::failed);
  }
}

// Writes the outcome unless a reset or a newer operation came in between.
desktop::Answer finish(Operation& op, Body body) {
  std::filesystem::path restart_into;
  desktop::Answer answer = common::fail(Code::failed);
  {
    auto fields = op.state.fields.lock();
    if (!fields) return common::fail(Code::failed);
    auto& f = **fields;
    // A reset or a newer operation moved the generation on; this outcome is discarded unwritten
    // and the caller hears cancelled.
    if (f.generation != op.generation) return common::fail(Code::cancelled);
    // Dropping the trigger fires this operation's own signal, which nothing polls any longer.
    f.cancel.reset();
    auto& snapshot = f.snapshot;
    if (!body) {
      snapshot.phase = Phase::error;
      snapshot.error = body.error();
      // With the token and pending update gone, a later download or install answers stale-update
      // until a new check.
      snapshot.token.reset();
      f.pending.reset();
      answer = common::fail(body.error());
    } else {
      snapshot.phase = body->phase;
      f.pending = std::move(body->pending);
      // Version, notes and token all mirror the pending update, so they clear together after an
      // install or a check that found nothing newer.
      snapshot.version = f.pending ? std::optional(f.pending->release.version) : std::nullopt;
      snapshot.notes = f.pending ? f.pending->release.notes : std::nullopt;
      snapshot.token = f.pending ? std::optional(f.pending->token) : std::nullopt;
      restart_into = std::move(body->restart_into);
      answer = desktop::json_text(snapshot_json(snapshot));
    }
    // Emitted under the lock, so no other change to the state comes between this write and its
    // event.
    emit_update_state(op.app.events, snapshot);
  }
  // Asked for after the lock is released, since the main loop's handlers take that lock.
  if (!restart_into.empty()) {
    // The page already has "installed"; if the restart cannot even be asked for, end so that
    // the next launch runs the new version.
    if (!op.app.lifecycle.request_restart(restart_into)) op.app.lifecycle.exit_now(0);
  }
  return answer;
}

Phase running_phase(Op op) {
  switch (op) {
    case Op::check: return Phase::checking;
    case Op::download: return Phase::downloading;
    default: return Phase::installing;
  }
}

bool running(Phase phase) {
  return phase == Phase::checking || phase == Phase::downloading || phase == Phase::installing;
}

}  // namespace

desktop::Answer run_desktop_update(desktop::App& app, const desktop::Invoke& call, const UpdateHooks& hooks) {
  auto request = read_update_request(call);
  if (!request) return common::fail(request.error());
  // Checked after parsing, so a malformed request answers its own error first.
  if (call.window_label != "main") return common::fail(Code::denied);
  auto state = desktop::managed<State>(app, call, "desktop_updates::State");
  if (!state) return common::fail(state.error());

  // Asked before the lock: the answer comes from the main loop, whose handlers take this lock.
  std::optional<bool> focused;
  if (request->op == Op::install) {
    // A missing window leaves focused empty, which the install check below treats as not focused.
    if (auto window = app.windows.find(call.window_label)) focused = window->is_focused();
  }

  std::optional<Operation> op;
  {
    auto fields = (*state)->fields.lock();
    if (!fields) return common::fail(Code::failed);
    auto& f = **fields;
    auto& snapshot = f.snapshot;
    if (request->op == Op::cancel) {
      // An install, once started, is answered busy rather than reset.
      if (snapshot.phase == Phase::installing) return common::fail(Code::busy);
      reset_update(f);
      emit_update_state(app.events, snapshot);
      return desktop::json_text(snapshot_json(snapshot));
    }
    if (request->op == Op::status) return desktop::json_text(snapshot_json(snapshot));
    // One operation at a time: any running phase answers busy to check, download and install
    // alike.
    if (running(snapshot.phase)) return common::fail(Code::busy);
    // Download and install must name the token of the current pending update; with none pending,
    // any token is stale.
    if (request->op != Op::check && (!f.pending || f.pending->token != *request->token)) {
      return common::fail(Code::stale_update);
    }
    // Only a window that was found and reported focused lets install start.
    if (request->op == Op::install && focused != true) return common::fail(Code::denied);

    op.emplace(Operation{.app = app,
                         .state = **state,
                         .hooks = hooks,
                         .generation = ++f.generation,
                         .signal = {},
                         .pending = std::nullopt,
                         .current_version = snapshot.current_version});
    snapshot.error.reset();
    snapshot.phase = running_phase(request->op);
    snapshot.downloaded = 0;
    snapshot.total.reset();
    // A check clears the release shown; download and install keep version, notes and token visible
    // while they run.
    if (request->op == Op::check) {
      snapshot.version.reset();
      snapshot.notes.reset();
      snapshot.token.reset();
    }
    // The state keeps the trigger; firing or dropping it stops this operation at its next poll.
    f.cancel = op->signal.trigger();
    emit_update_state(app.events, snapshot);
    // The state holds no pending update until finish writes the outcome.
    op->pending = std::exchange(f.pending, std::nullopt);
  }

  // Runs without the lock, so status and cancel calls are answered meanwhile.
  Body body = run_guarded(*op, request->op);
  // A fired signal wins over a late outcome; the generation rule then discards it anyway.
  if (body && op->signal.fired()) body = common::fail(Code::cancelled);
  return finish(*op, std::move(body));
}

}  // namespace nimbrel::desktop_updates
