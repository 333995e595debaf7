#pragma once
// The tracker's in-memory state: the records connection, the unlocked session, the lease the page
// presents, what is pending between requests and the last readings of the two clocks.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "common/core_dumps.hpp"
#include "common/crypto/key.hpp"
#include "common/crypto/random.hpp"
#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/poison_mutex.hpp"
#include "common/secure_memory.hpp"
#include "common/sqlite.hpp"

namespace nimbrel::logging_service {

// Monotonic uptime (CLOCK_MONOTONIC: it stands still while the computer sleeps).
using Uptime = std::chrono::steady_clock::duration;

// The key is wiped when the session is dropped: it lives in SecureBytes. While a session is
// open the process stays out of core dumps.
struct UnlockedSession {
  std::string epoch;
  common::SecureBytes key;
  common::NoCoreDumps no_core_dumps{};
};

// A previewed backup document (migrated, validated, retained), waiting for restore.
struct PendingRestore {
  std::string token;
  std::string revision;
  common::SecretJson records;
};

// The last export text, waiting for the page to save it to a file.
struct PendingExport {
  std::string text;
  Uptime made_at{};
};

struct VaultState {
  common::sqlite::Database database;
  common::crypto::RandomSource random;
  std::optional<UnlockedSession> session;
  std::optional<std::string> lease;
  std::optional<PendingRestore> pending_restore;
  std::optional<PendingExport> pending_export;
  Uptime last_tick_uptime{};
  std::uint64_t last_tick_wall_ms = 0;
};

using KeyResult = common::Result<common::SecureBytes, common::Code>;
using KeyDerivation =
    std::function<KeyResult(std::string_view passphrase, std::span<const unsigned char, common::crypto::kSaltBytes>)>;

// Built once at start-up. An empty vault state marks a tracker whose records database failed to
// open. The two counters belong to the command layer and are read outside the mutex, as is the
// key derivation, which runs without it (tracker_keys.hpp): `derive_vault_key`, or a stand-in a
// test sets before any request runs. `derivation_turn` lets one derivation run at a time (each
// takes 64 MiB); it is never held together with `state`'s lock.
struct PrivateLogging {
  explicit PrivateLogging(std::optional<VaultState> vault) : state(std::move(vault)) {}

  common::PoisonMutex<std::optional<VaultState>> state;
  std::atomic<std::uint64_t> generation{0};
  std::atomic<std::uint64_t> handled_generation{0};
  KeyDerivation derive_key = common::crypto::derive_vault_key;
  std::mutex derivation_turn;
};

}  // namespace nimbrel::logging_service
