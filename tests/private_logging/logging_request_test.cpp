#include "private_logging/logging_request.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <string>
#include <variant>

#include "desktop/commands.hpp"
#include "private_logging/invalidate.hpp"
#include "private_logging/run_logging_request.hpp"
#include "private_logging/tracker_app.hpp"
#include "private_logging/tracker_request_reader.hpp"

namespace nimbrel::private_logging::testing {

TrackerApp::Reply TrackerApp::request(const Json& body, std::string label) {
  return call(logging_request, "logging_request", {{"request", body.dump()}}, std::move(label));
}

namespace {

namespace ls = logging_service;

class LoggingRequest : public TrackerApp {};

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

TEST_F(LoggingRequest, AnUnavailableTrackerAnswersUnavailable) {
  nimbrel::testing::FakeApp bare;
  bare.states.manage(std::make_shared<ls::PrivateLogging>(std::nullopt));
  auto invoke = nimbrel::testing::make_call("logging_request", {{"request", R"({"op":"status"})"}});
  desktop::answer_call(bare.app, logging_request, invoke);
  EXPECT_EQ(nimbrel::testing::responder_of(invoke).rejected, "unavailable");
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

}  // namespace
}  // namespace nimbrel::private_logging::testing
