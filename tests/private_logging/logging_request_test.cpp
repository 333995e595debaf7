#include "private_logging/logging_request.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <algorithm>
#include <condition_variable>
#include <functional>
#include <future>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "desktop/commands.hpp"
#include "private_logging/gated_derivation.hpp"
#include "private_logging/invalidate.hpp"
#include "private_logging/run_logging_request.hpp"
#include "private_logging/session_watch.hpp"
#include "private_logging/tracker_app.hpp"
#include "private_logging/tracker_request_reader.hpp"

namespace nimbrel::private_logging::testing {

TrackerApp::Reply TrackerApp::request(const Json& body, std::string label) {
  return call(logging_request, "logging_request", {{"request", body.dump()}}, std::move(label));
}

namespace {

namespace ls = logging_service;

class LoggingRequest : public TrackerApp {};

// The clocks a request reads once it holds the tracker's lock; the first reading runs `on_read`.
struct HookedClocks : nimbrel::testing::FakeSystem {
  std::function<void()> on_read;
  std::uint64_t now_ms() override {
    if (auto hook = std::exchange(on_read, nullptr)) hook();
    return wall_ms;
  }
};

const Json kEmptyRecords = {{"schemaVersion", 3}, {"dailyLogs", Json::array()}, {"dailySessions", Json::array()},
                            {"fastingSessions", Json::array()}, {"entries", Json::array()}};

TEST_F(LoggingRequest, AnswersTheResponseWithItsKeysInOrder) {
  auto invoke = nimbrel::testing::make_call("logging_request", {{"request", R"({"op":"status"})"}});
  desktop::answer_call(fake.app, logging_request, invoke);
  const auto& text = nimbrel::testing::responder_of(invoke).resolved_text;
  EXPECT_TRUE(text.starts_with(R"({"state":"off","revision":")")) << text;
  EXPECT_TRUE(text.ends_with(R"(","records":null,"lease":null})")) << text;
}

// The records are the page's document written back: the answer to a save, and the records read
// from storage at the next unlock, keep the key order the page gave them.
TEST_F(LoggingRequest, RecordsComeBackInTheirOwnKeyOrder) {
  auto [lease, revision] = enrolled();
  // The log is dated the fake clock's today, so that retention keeps it.
  const std::string records = R"({"schemaVersion":3,"entries":[],"fastingSessions":[],"dailySessions":[],)"
                              R"("dailyLogs":[{"timeZone":"UTC","date":"2027-01-15","id":"00000000-0000-4000-8000-)"
                              R"(000000000001","weight":null,"followedPlan":true}]})";
  const auto answer_text = [this](const std::string& request_text) {
    auto invoke = nimbrel::testing::make_call("logging_request", {{"request", request_text}});
    desktop::answer_call(fake.app, logging_request, invoke);
    return nimbrel::testing::responder_of(invoke).resolved_text;
  };
  const std::string saved = answer_text(R"({"op":"save","expected":")" + revision + R"(","lease":")" + lease +
                                        R"(","records":)" + records + "}");
  EXPECT_NE(saved.find(R"("records":)" + records + ","), std::string::npos) << saved;

  ASSERT_EQ(request({{"op", "lock"}}).value->at("state"), "locked");
  const std::string stored_revision = Json::parse(saved).at("revision");
  const std::string unlocked = answer_text(
      Json{{"op", "unlock"}, {"expected", stored_revision}, {"secret", kPassphrase}}.dump());
  EXPECT_NE(unlocked.find(R"("records":)" + records + ","), std::string::npos) << unlocked;
}

// An open session holds the key and the decrypted records: no core dump may carry them.
TEST_F(LoggingRequest, AnOpenSessionKeepsTheProcessOutOfCoreDumps) {
  const int before = ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0);
  ASSERT_NE(before, 0);
  enrolled();
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
  ASSERT_EQ(request({{"op", "lock"}}).value->at("state"), "locked");
  EXPECT_EQ(::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), before);
}

TEST_F(LoggingRequest, RefusesBeforeTouchingTheTracker) {
  EXPECT_EQ(request({{"op", "status"}}, "other").rejected, "denied");
  EXPECT_EQ(request({{"op", "status"}, {"op2", 1}}).rejected, "invalid-data");
  EXPECT_EQ(call(logging_request, "logging_request", {{"request", 1}}).rejected->rfind("invalid args `request`", 0), 0u);
  EXPECT_EQ(tracker->generation.load(), 0u);

  tracker->state.poison();
  EXPECT_EQ(request({{"op", "status"}}).rejected, "failed");
}

// Without a records database no session can open: the watch hears nothing of an unlock, which
// would otherwise hold logind's sleep delay with nothing left to release it.
TEST_F(LoggingRequest, AnUnavailableTrackerAnswersUnavailable) {
  nimbrel::testing::FakeApp bare;
  bare.states.manage(std::make_shared<ls::PrivateLogging>(std::nullopt));
  std::vector<bool> heard;
  bare.states.manage(std::make_shared<SessionWatch>(SessionWatch{.changed = [&heard](bool open) { heard.push_back(open); }}));
  for (const char* request : {R"({"op":"status"})", R"({"op":"unlock","expected":"r","secret":"s"})"}) {
    auto invoke = nimbrel::testing::make_call("logging_request", {{"request", request}});
    desktop::answer_call(bare.app, logging_request, invoke);
    EXPECT_EQ(nimbrel::testing::responder_of(invoke).rejected, "unavailable") << request;
  }
  EXPECT_TRUE(heard.empty());
}

TEST_F(LoggingRequest, TheTextIsReadUpToItsLimitAndRefusedOneByteBeyond) {
  std::string text = R"({"op":"status"})";
  text.resize(kMaxRequestBytes, ' ');
  EXPECT_TRUE(call(logging_request, "logging_request", {{"request", text}}).value);
  text.push_back(' ');
  EXPECT_EQ(call(logging_request, "logging_request", {{"request", text}}).rejected, "denied");
}

TEST_F(LoggingRequest, ALockQueuedBehindAnUnlockLeavesTheTrackerLocked) {
  auto [lease, revision] = enrolled();
  ASSERT_EQ(request({{"op", "lock"}}).value->at("state"), "locked");

  // The unlock is accepted first, then a lock; the lock reaches the tracker's mutex first.
  auto unlock = read_tracker_request(Json{{"op", "unlock"}, {"expected", revision}, {"secret", kPassphrase}}.dump());
  auto lock = read_tracker_request(R"({"op":"lock"})");
  const auto unlock_generation = capture_generation(*tracker, *unlock);
  const auto lock_generation = capture_generation(*tracker, *lock);
  EXPECT_EQ(lock_generation, unlock_generation + 1);

  ASSERT_TRUE(run_logging_request(*tracker, lock_generation, std::move(*lock), fake.system).ok());
  auto late = run_logging_request(*tracker, unlock_generation, std::move(*unlock), fake.system);
  ASSERT_FALSE(late.ok());
  EXPECT_EQ(late.error(), common::Code::locked);
  EXPECT_FALSE(lease_held());
  EXPECT_EQ(state(), "locked");
}

TEST_F(LoggingRequest, AnInvalidationFailsRequestsAcceptedBeforeItAndLocksTheVault) {
  auto [lease, revision] = enrolled();
  auto touch = read_tracker_request(Json{{"op", "touch"}, {"lease", lease}}.dump());
  const auto accepted = capture_generation(*tracker, *touch);

  invalidate_private_logging(fake.app);
  EXPECT_EQ(tracker->generation.load(), accepted + 1);
  ASSERT_EQ(fake.events.sent.size(), 1u);
  EXPECT_EQ(fake.events.sent[0].target, "*");
  EXPECT_EQ(fake.events.sent[0].event, "logging-invalidated");
  EXPECT_TRUE(fake.events.sent[0].payload.is_null());

  auto stale = run_logging_request(*tracker, accepted, std::move(*touch), fake.system);
  ASSERT_FALSE(stale.ok());
  EXPECT_EQ(stale.error(), common::Code::locked);
  // The next request applies the lock itself, whether or not the invalidation's thread ran yet.
  EXPECT_EQ(request({{"op", "touch"}, {"lease", lease}}).rejected, "locked");
  EXPECT_EQ(state(), "locked");
}

TEST_F(LoggingRequest, AnInvalidationWhileAnUnlockRunsLeavesTheTrackerLocked) {
  auto [lease, revision] = enrolled();
  ASSERT_EQ(request({{"op", "lock"}}).value->at("state"), "locked");

  // A sleep (or a closed window, or an update's lock) arrives while the unlock runs.
  auto unlock = read_tracker_request(Json{{"op", "unlock"}, {"expected", revision}, {"secret", kPassphrase}}.dump());
  const auto accepted = capture_generation(*tracker, *unlock);
  HookedClocks clocks;
  clocks.wall_ms = fake.system.wall_ms;
  clocks.uptime = fake.system.uptime;
  clocks.on_read = [this] { invalidate_private_logging(fake.app); };
  auto late = run_logging_request(*tracker, accepted, std::move(*unlock), clocks);

  ASSERT_FALSE(late.ok()) << "the page, told logging-invalidated, was answered the records";
  EXPECT_EQ(late.error(), common::Code::locked);
  EXPECT_FALSE(lease_held());
  EXPECT_EQ(fake.events.sent.back().event, "logging-invalidated");
  EXPECT_EQ(state(), "locked");
}

TEST_F(LoggingRequest, AKeyDerivationLeavesTheTrackerFreeAndTheRowIsCheckedAgainAfterIt) {
  auto [lease, revision] = enrolled();
  nimbrel::testing::GatedDerivation gate;
  tracker->derive_key = gate.derivation();

  auto change = std::async(std::launch::async, [this, lease = lease, revision = revision] {
    return request({{"op", "change-secret"}, {"expected", revision}, {"lease", lease}, {"old", kPassphrase},
                    {"secret", "a new passphrase of ours"}});
  });
  ASSERT_TRUE(gate.entered());
  // While the new passphrase's key is derived, a save goes through and moves the row on.
  auto save = std::async(std::launch::async, [this, lease = lease, revision = revision] {
    return request({{"op", "save"}, {"expected", revision}, {"lease", lease}, {"records", kEmptyRecords}});
  });
  const bool saved_meanwhile = nimbrel::testing::ends_in_time(save);
  gate.open();
  ASSERT_TRUE(saved_meanwhile) << "the save waited for the key derivation";
  const Reply saved = save.get();
  ASSERT_TRUE(saved.value) << saved.rejected.value_or("");

  // The change finds another revision than it was asked for; the session keeps its key and lease.
  ASSERT_TRUE(nimbrel::testing::ends_in_time(change));
  EXPECT_EQ(change.get().rejected, "conflict");
  const Reply again = request(
      {{"op", "save"}, {"expected", saved.value->at("revision")}, {"lease", lease}, {"records", kEmptyRecords}});
  EXPECT_TRUE(again.value) << again.rejected.value_or("");
}


// Several requests that derive (four exports here) take their turns: a derivation that waits a
// while for company never finds any.
TEST_F(LoggingRequest, KeysAreDerivedOneAtATime) {
  auto [lease, revision] = enrolled();
  std::mutex mutex;
  std::condition_variable joined;
  int running = 0;
  int most = 0;
  tracker->derive_key = [&](std::string_view, std::span<const unsigned char, common::crypto::kSaltBytes>) {
    {
      std::unique_lock lock(mutex);
      most = std::max(most, ++running);
      joined.notify_all();
      (void)joined.wait_for(lock, std::chrono::milliseconds(300), [&] { return running > 1; });
      --running;
    }
    return ls::KeyResult(common::SecureBytes(common::crypto::kKeyBytes, 7));
  };
  std::vector<std::future<Reply>> exports;
  for (int i = 0; i < 4; ++i) {
    exports.push_back(std::async(std::launch::async, [this, lease = lease, revision = revision] {
      return request({{"op", "export"}, {"expected", revision}, {"lease", lease}, {"secret", kPassphrase}});
    }));
  }
  for (auto& running_export : exports) {
    ASSERT_TRUE(nimbrel::testing::ends_in_time(running_export));
    const Reply reply = running_export.get();
    EXPECT_TRUE(reply.value) << reply.rejected.value_or("");
  }
  EXPECT_EQ(most, 1) << "derivations ran side by side";
}

// The watch hears of an opening session under the tracker's lock: a sleep announced just as the
// unlock reports itself is heard after it, never before it and then followed by a stale opening.
TEST_F(LoggingRequest, TheWatchHearsOfAnOpeningSessionBeforeAnInvalidationThatFollowsIt) {
  auto [lease, revision] = enrolled();
  ASSERT_EQ(request({{"op", "lock"}}).value->at("state"), "locked");
  std::mutex mutex;
  std::condition_variable reported;
  std::vector<bool> heard;
  fake.states.manage(std::make_shared<SessionWatch>(SessionWatch{.changed = [&](bool open) {
    if (open) {
      // The invalidation locks from a thread of its own; given the time, it reports first
      // unless this report holds the tracker's lock.
      invalidate_private_logging(fake.app);
      std::unique_lock lock(mutex);
      (void)reported.wait_for(lock, std::chrono::milliseconds(500), [&] { return !heard.empty(); });
    }
    const std::lock_guard lock(mutex);
    heard.push_back(open);
    reported.notify_all();
  }}));

  EXPECT_EQ(request({{"op", "unlock"}, {"expected", revision}, {"secret", kPassphrase}}).rejected, "locked");
  {
    // Released before the tracker's lock is taken below: the watch takes them in the other order.
    std::unique_lock lock(mutex);
    ASSERT_TRUE(reported.wait_for(lock, nimbrel::testing::kGateTimeout, [&] { return heard.size() == 3; }));
    EXPECT_EQ(heard, (std::vector<bool>{true, false, false}));
  }
  EXPECT_FALSE(lease_held());
}

}  // namespace
}  // namespace nimbrel::private_logging::testing
