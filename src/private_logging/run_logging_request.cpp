#include "private_logging/run_logging_request.hpp"

#include <chrono>
#include <mutex>
#include <span>
#include <string_view>
#include <utility>
#include <variant>

#include "logging_service/tracker_keys.hpp"
#include "logging_service/tracker_service.hpp"
#include "logging_service/tracker_session.hpp"

namespace nimbrel::private_logging {

namespace ls = logging_service;

std::uint64_t capture_generation(ls::PrivateLogging& tracker, const ls::TrackerRequest& request) {
  const bool starts_fresh = std::holds_alternative<ls::EnrollRequest>(request) ||
                            std::holds_alternative<ls::UnlockRequest>(request) ||
                            std::holds_alternative<ls::LockRequest>(request) ||
                            std::holds_alternative<ls::ForgetRequest>(request);
  if (starts_fresh) return tracker.generation.fetch_add(1) + 1;
  return tracker.generation.load();
}

ls::TrackerResult run_logging_request(ls::PrivateLogging& tracker, std::uint64_t captured, ls::TrackerRequest request,
                                      desktop::System& clocks) {
  // The salts are read under the lock, the keys derived without it: a derivation takes 64 MiB and
  // a good part of a second, and locks (a sleep, a closed window, the watchdog) must not wait for it.
  ls::KeyPlan plan;
  {
    auto guard = tracker.state.lock();
    if (!guard) return common::fail(common::Code::failed);
    if (!**guard) return common::fail(common::Code::unavailable);
    if (tracker.generation.load() != captured) return common::fail(common::Code::locked);
    plan = ls::plan_keys(***guard, request);
  }
  // Requests wait their turn for each derivation, so that several at once (exports, an unlock)
  // never hold 64 MiB each.
  const ls::KeyDerivation in_turn = [&tracker](std::string_view passphrase,
                                               std::span<const unsigned char, common::crypto::kSaltBytes> salt) {
    const std::lock_guard turn(tracker.derivation_turn);
    return tracker.derive_key(passphrase, salt);
  };
  ls::PreparedKeys keys = ls::prepare_keys(plan, request, in_turn);

  auto guard = tracker.state.lock();
  if (!guard) return common::fail(common::Code::failed);
  ls::VaultState& vault = ***guard;

  if (tracker.generation.load() != captured) return common::fail(common::Code::locked);
  if (tracker.handled_generation.load() != captured) {
    if (auto locked = ls::lock_vault(vault); !locked) return common::fail(locked.error());
    tracker.handled_generation.store(captured);
  }

  const std::uint64_t now_ms = clocks.now_ms();
  const ls::Uptime uptime = std::chrono::milliseconds(clocks.uptime_ms());
  ls::TrackerResult result = ls::handle_logging_request(vault, std::move(request), std::move(keys), now_ms, uptime);

  if (tracker.generation.load() != captured) {
    (void)ls::lock_vault(vault);
    return common::fail(common::Code::locked);
  }
  return result;
}

}  // namespace nimbrel::private_logging
