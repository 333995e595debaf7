#pragma once
// A tracker service over a real records database in a temporary folder, with the two clocks
// under the test's control: each request moves them one second on unless a test says otherwise.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <utility>

#include "common/crypto/random.hpp"
#include "common/uuid.hpp"
#include "fakes/temp_dir.hpp"
#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_keys.hpp"
#include "logging_service/tracker_service.hpp"
#include "logging_service/vault.hpp"

namespace nimbrel::logging_service::testing {

using namespace std::chrono_literals;

inline constexpr const char* kPassphrase = "correct horse battery staple";
inline constexpr const char* kOtherPassphrase = "a different passphrase here";
// 2024-04-14T22:30:00Z, 00:30 on 15 April in Berlin (summer time since 31 March).
inline constexpr std::uint64_t kStartMs = 1'713'133'800'000;

inline VaultState open_state(const std::filesystem::path& folder, common::crypto::RandomSource random,
                             std::uint64_t now_ms, Uptime uptime) {
  auto database = open_vault_database(folder, random);
  EXPECT_TRUE(database.ok());
  VaultState state;
  state.database = std::move(database).value();
  state.random = std::move(random);
  state.last_tick_uptime = uptime;
  state.last_tick_wall_ms = now_ms;
  return state;
}

// Runs a request as the command layer does: its keys prepared first, then the operation.
inline TrackerResult handle_request(VaultState& state, TrackerRequest request, std::uint64_t now_ms, Uptime uptime) {
  PreparedKeys keys = prepare_keys(plan_keys(state, request), request, common::crypto::derive_vault_key);
  return handle_logging_request(state, std::move(request), std::move(keys), now_ms, uptime);
}

class TrackerTest : public ::testing::Test {
 protected:
  TrackerTest() : state(open_state(folder.path(), common::crypto::system_random(), now_ms, uptime)) {}

  // Runs a request one second after the previous one, on both clocks.
  TrackerResult run(TrackerRequest request) {
    now_ms += 1000;
    uptime += 1s;
    return handle_request(state, std::move(request), now_ms, uptime);
  }

  VaultMeta meta() {
    auto read = read_vault_meta(state.database);
    EXPECT_TRUE(read.ok());
    return read.ok() ? std::move(read).value() : VaultMeta{};
  }

  std::string revision() { return meta().revision; }

  // Enrolled and unlocked with kPassphrase: one key derivation.
  TrackerResponse enrolled() {
    auto response = run(EnrollRequest{revision(), common::SecureString(kPassphrase), true});
    EXPECT_TRUE(response.ok());
    return response.ok() ? std::move(response).value() : TrackerResponse{};
  }

  common::Code failure(const TrackerResult& result) {
    EXPECT_FALSE(result.ok());
    return result.ok() ? common::Code::failed : result.error();
  }

  nimbrel::testing::TempDir folder;
  std::uint64_t now_ms = kStartMs;
  Uptime uptime = 3600s;
  VaultState state;
};

// The sealed row as stored, to see that a failed operation changed nothing.
inline bool same_row(const VaultMeta& a, const VaultMeta& b) {
  if (a.revision != b.revision || a.epoch != b.epoch || a.sealed.has_value() != b.sealed.has_value()) return false;
  if (!a.sealed) return true;
  return a.sealed->salt == b.sealed->salt && a.sealed->nonce == b.sealed->nonce &&
         a.sealed->ciphertext == b.sealed->ciphertext;
}

// A daily log of the version-3 document.
inline common::SecretJson daily_log(std::string_view date, std::string_view zone) {
  common::SecretJson log = common::SecretJson::object();
  log["id"] = common::random_uuid_v4();
  log["date"] = date;
  log["timeZone"] = zone;
  log["weight"] = nullptr;
  log["followedPlan"] = true;
  return log;
}

inline common::SecretJson records_with_logs(std::initializer_list<common::SecretJson> logs) {
  common::SecretJson records = common::SecretJson::object();
  records["schemaVersion"] = 3u;
  records["dailyLogs"] = common::SecretJson::array();
  for (const auto& log : logs) records["dailyLogs"].push_back(log);
  records["dailySessions"] = common::SecretJson::array();
  records["fastingSessions"] = common::SecretJson::array();
  records["entries"] = common::SecretJson::array();
  return records;
}

}  // namespace nimbrel::logging_service::testing
