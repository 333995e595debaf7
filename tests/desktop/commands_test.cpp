/*
 * These tests exercise dispatch with a five-entry table covering the inline, task and blocking run
 * modes. An exception becomes the rejection "failed" plus a stderr line, a returned code becomes
 * its text, and a missing argument becomes a refusal message. Unknown names are left unanswered
 * and return false. A spawned call reads its unread argument text on the pool, not before
 * spawning. The last test checks that a Rejection built from a code differs from a refusal with
 * the same text.
 */
#include "desktop/commands.hpp"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>

#include "desktop/arguments.hpp"
#include "fakes/fake_app.hpp"

namespace nimbrel::desktop {
namespace {

using testing::FakeApp;
using testing::make_call;
using testing::responder_of;

Answer throws_exception(App&, const Invoke&) { throw std::runtime_error("broken invariant"); }
// A non-std exception, which the dispatcher logs as "unknown exception".
Answer throws_other(App&, const Invoke&) { throw 7; }
Answer answers_code(App&, const Invoke&) { return common::fail(common::Code::invalid_data); }
// Missing `name` fails with string_arg's error; otherwise the name comes back as a JSON string.
Answer answers_refusal(App&, const Invoke& call) {
  auto value = string_arg(call, "name");
  if (!value) return common::fail(value.error());
  return to_json_text(common::Json(*value));
}

constexpr CommandEntry kTable[] = {
    {"inline_throw", Run::inline_call, throws_exception},
    {"task_throw", Run::task, throws_other},
    {"blocking_throw", Run::blocking, throws_exception},
    {"code", Run::inline_call, answers_code},
    {"refusal", Run::task, answers_refusal},
};

struct Case {
  const char* command;
  const char* rejected;
};

class Dispatch : public ::testing::TestWithParam<Case> {};

// A throwing command answers "failed" on every run mode; the process and the pool live on.
TEST_P(Dispatch, RejectsWithTheTextThePageSees) {
  FakeApp fake;
  // Made without arguments, so "refusal" lacks `name` and answers its refusal text.
  auto call = make_call(GetParam().command);
  // Held here: a spawned call takes its responder along and drops it once answered.
  auto responder = std::static_pointer_cast<testing::RecordingResponder>(call.responder);
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(dispatch(kTable, fake.app, call));
  // Runs the spawned calls, so their answers and logs exist before the checks.
  fake.tasks.drain();
  const std::string logged = ::testing::internal::GetCapturedStderr();

  EXPECT_EQ(responder->answers, 1);
  EXPECT_EQ(responder->rejected, GetParam().rejected);
  // Only thrown exceptions log; codes and refusals leave stderr empty.
  if (std::string(GetParam().rejected) == "failed") {
    EXPECT_EQ(logged, "command " + std::string(GetParam().command) + " failed with an exception: " +
                          (std::string(GetParam().command) == "task_throw" ? "unknown exception" : "broken invariant") +
                          "\n");
  } else {
    EXPECT_EQ(logged, "");
  }

  // The same pool still answers the next call.
  auto next = make_call("refusal", {{"name", "after"}});
  auto next_responder = std::static_pointer_cast<testing::RecordingResponder>(next.responder);
  ASSERT_TRUE(dispatch(kTable, fake.app, next));
  fake.tasks.drain();
  EXPECT_EQ(next_responder->resolved_text, "\"after\"");
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Dispatch,
    ::testing::Values(Case{"inline_throw", "failed"}, Case{"task_throw", "failed"}, Case{"blocking_throw", "failed"},
                      Case{"code", "invalid-data"},
                      Case{"refusal", "invalid args `name` for command `refusal`: command refusal missing required key name"}),
    [](const auto& info) { return std::string(info.param.command); });

TEST(Dispatch, LeavesUnknownNamesToTheDesktopLayer) {
  FakeApp fake;
  // Names match exactly: a prefix, a trailing space and a case change are all unknown.
  for (const char* name : {"", "inline_thro", "inline_throw ", "Code", "unknown"}) {
    auto call = make_call(name);
    EXPECT_FALSE(dispatch(kTable, fake.app, call)) << name;
    EXPECT_EQ(responder_of(call).answers, 0) << name;
  }
}

// A text that came unread is read where its command runs: for a spawned one on the pool, so a text
// near its limit never holds the thread that delivered it.
TEST(Dispatch, ReadsTheArgumentsOfASpawnedCallOnThePool) {
  FakeApp fake;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  // Fills the pool with two tasks blocked on `released`, so the two calls dispatched below cannot
  // run before release.
  for (int worker = 0; worker < 2; ++worker) fake.tasks.spawn([released] { released.wait(); });

  auto refused = std::make_shared<testing::RecordingResponder>();
  // This JSON is cut off, so reading it fails; the test checks it is not read before the call is
  // spawned.
  Invoke unreadable{"refusal", Arguments::unread(common::SecureString(R"({"name":)")), "main", refused};
  auto answered = std::make_shared<testing::RecordingResponder>();
  Invoke readable{"refusal", Arguments::unread(common::SecureString(R"({"name":"x"})")), "main", answered};
  ASSERT_TRUE(dispatch(kTable, fake.app, unreadable));
  ASSERT_TRUE(dispatch(kTable, fake.app, readable));
  {
    // The responder's mutex is taken because a pool thread may write to it.
    std::lock_guard lock(refused->mutex);
    EXPECT_EQ(refused->answers, 0) << "the text was read before the call was spawned";
  }
  release.set_value();
  fake.tasks.drain();
  // rfind at position 0 checks that the rejection starts with this prefix.
  EXPECT_EQ(refused->rejected.value_or("").rfind("invalid args for command `refusal`: ", 0), 0u);
  EXPECT_EQ(answered->resolved_text, "\"x\"");

  // An inline call reads its text before the dispatcher returns.
  auto inline_refused = std::make_shared<testing::RecordingResponder>();
  // "code" runs inline, so its unreadable text is rejected before dispatch returns, with no drain.
  Invoke inline_call{"code", Arguments::unread(common::SecureString("[")), "main", inline_refused};
  ASSERT_TRUE(dispatch(kTable, fake.app, inline_call));
  EXPECT_EQ(inline_refused->rejected.value_or("").rfind("invalid args for command `code`: ", 0), 0u);
}

TEST(Rejection, ACodeBecomesItsTextOnlyAtTheBoundary) {
  const Rejection code = common::Code::logging_active;
  EXPECT_EQ(code, common::Code::logging_active);
  EXPECT_EQ(code.text(), "logging-active");
  const Rejection refusal = Rejection::refusal("failed");
  // Comparing with nullptr shows that a refusal carries no code, even with a code-like text.
  EXPECT_EQ(refusal.code(), nullptr);  // a refusal that reads like a code is still no code
  EXPECT_EQ(refusal.text(), "failed");
}

}  // namespace
}  // namespace nimbrel::desktop
