#pragma once
// The fake application with a real tracker: PrivateLogging over a records database in a temporary
// folder, and helpers that call the tracker commands as the page does.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "common/crypto/random.hpp"
#include "desktop/answer.hpp"
#include "desktop/commands.hpp"
#include "fakes/fake_app.hpp"
#include "fakes/temp_dir.hpp"
#include "logging_service/private_logging.hpp"
#include "logging_service/vault.hpp"

namespace nimbrel::private_logging::testing {

using common::Json;
using nimbrel::testing::FakeApp;

inline constexpr const char* kPassphrase = "correct horse battery staple";

class TrackerApp : public ::testing::Test {
 protected:
  TrackerApp() {
    fake.system.uptime = 3'600'000;
    auto database = logging_service::open_vault_database(folder.path(), common::crypto::system_random());
    EXPECT_TRUE(database.ok());
    logging_service::VaultState vault;
    vault.database = std::move(database).value();
    vault.random = common::crypto::system_random();
    vault.last_tick_uptime = std::chrono::milliseconds(fake.system.uptime);
    vault.last_tick_wall_ms = fake.system.wall_ms;
    tracker = std::make_shared<logging_service::PrivateLogging>(std::move(vault));
    fake.states.manage(tracker);
  }

  // Runs a command as the dispatcher does and answers the parsed value, or the rejection text.
  struct Reply {
    std::optional<Json> value;
    std::optional<std::string> rejected;
  };
  Reply call(desktop::CommandFn command, const char* name, const Json& args, std::string label = "main") {
    auto invoke = nimbrel::testing::make_call(name, args, std::move(label));
    desktop::answer_call(fake.app, command, invoke);
    auto& responder = nimbrel::testing::responder_of(invoke);
    return {responder.resolved, responder.rejected};
  }

  // A tracker request given as a JSON value (sent as its text).
  Reply request(const Json& body, std::string label = "main");

  // Enrolled and unlocked: answers the lease and the revision.
  std::pair<std::string, std::string> enrolled() {
    auto status = request({{"op", "status"}});
    auto reply = request({{"op", "enroll"}, {"expected", status.value->at("revision")}, {"secret", kPassphrase},
                          {"consent", true}});
    EXPECT_TRUE(reply.value) << reply.rejected.value_or("");
    if (!reply.value) return {};
    return {reply.value->at("lease").get<std::string>(), reply.value->at("revision").get<std::string>()};
  }

  std::string state() { return request({{"op", "status"}}).value.value_or(Json::object()).value("state", ""); }

  bool lease_held() {
    auto guard = tracker->state.lock();
    return guard && **guard && (***guard).lease.has_value();
  }

  nimbrel::testing::TempDir folder;
  FakeApp fake;
  std::shared_ptr<logging_service::PrivateLogging> tracker;
};

}  // namespace nimbrel::private_logging::testing
