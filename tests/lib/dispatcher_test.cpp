/*
 * Tests the command dispatcher and two of its commands. invoke_handler matches a call's name
 * exactly against command_table and reports whether any command took it; system_time_zone answers
 * straight away from the fake system's zone; quit_app asks for exit status 0 unless the update
 * state shows an install in progress.
 */
#include "lib/dispatcher.hpp"

#include <gtest/gtest.h>

#include <set>

#include "common/shared_facts.hpp"
#include "desktop_updates/state.hpp"
#include "shell_app.hpp"
#include "lib/state.hpp"

namespace nimbrel::lib {
namespace {

using testing::ShellApp;
using testing::make_call;
using testing::responder_of;

TEST(Dispatcher, MatchesNamesExactlyWithinTheLengthWindow) {
  ShellApp fake;
  struct Case {
    std::string name;
    bool handled;
  };
  // Names one byte outside the 8 to 22 byte window, a wrong case, a trailing space or an extra
  // character all go unhandled; only the exact name is taken.
  const Case cases[] = {
      {"quit_ap", false},                  // 7 bytes
      {"quit_app1", false},                // 9 bytes: no command has that length
      {"set_desktop_options_xx1", false},  // 23 bytes
      {"Quit_app", false},
      {"QUIT_APP", false},
      {"system_time_zone ", false},
      {"logging_share_cardx", false},
      {"system_time_zone", true},
  };
  for (const auto& c : cases) {
    auto call = make_call(c.name);
    EXPECT_EQ(invoke_handler(fake.app, call), c.handled) << c.name;
  }
}

TEST(Dispatcher, EveryTableNameIsUniqueAndWithinTheWindow) {
  std::set<std::string_view> seen;
  for (const auto& entry : command_table()) {
    // Every table name falls within the 8 to 22 byte window that the cases above probe.
    EXPECT_GE(entry.name.size(), 8u);
    EXPECT_LE(entry.name.size(), 22u);
    EXPECT_TRUE(seen.insert(entry.name).second) << entry.name;
  }
}

// No task queue is drained here, so the answer must have arrived inside invoke_handler.
TEST(Dispatcher, InlineCommandsAnswerBeforeReturning) {
  ShellApp fake;
  fake.system.zone = "Europe/Berlin";
  auto call = make_call("system_time_zone");
  ASSERT_TRUE(invoke_handler(fake.app, call));
  EXPECT_EQ(responder_of(call).resolved_text, "\"Europe/Berlin\"");
}

TEST(SystemTimeZone, AnswersTheNameOrUnavailable) {
  struct Case {
    std::optional<std::string> zone;
    std::optional<std::string> answer;
  };
  // A missing or empty zone, one longer than 64 bytes, or one ending in a truncated UTF-8 lead
  // byte answers unavailable; exactly 64 bytes is still accepted.
  const Case cases[] = {
      {"Europe/Berlin", "\"Europe/Berlin\""},
      {std::nullopt, std::nullopt},
      {"", std::nullopt},
      {std::string(64, 'a'), "\"" + std::string(64, 'a') + "\""},
      {std::string(65, 'a'), std::nullopt},
      {"Bad\xC3", std::nullopt},
  };
  for (const auto& c : cases) {
    ShellApp fake;
    fake.system.zone = c.zone;
    auto call = make_call("system_time_zone");
    invoke_handler(fake.app, call);
    if (c.answer) {
      EXPECT_EQ(responder_of(call).resolved_text, *c.answer);
    } else {
      EXPECT_EQ(responder_of(call).rejected, "unavailable");
    }
  }
}

TEST(QuitApp, ExitsWithStatusZeroUnlessAnUpdateInstalls) {
  ShellApp fake;
  auto updates = std::make_shared<desktop_updates::State>(std::string(common::facts::kVersion));
  fake.app.states.manage(updates);
  const auto quit = [&fake] {
    auto call = make_call("quit_app");
    invoke_handler(fake.app, call);
    EXPECT_EQ(responder_of(call).resolved_text, "null");
  };

  // Quitting halfway through replacing the executable could leave no working one behind.
  (*updates->fields.lock())->snapshot.phase = desktop_updates::Phase::installing;
  quit();
  // The call still answers null while installing, but asks for no exit.
  EXPECT_TRUE(fake.lifecycle.exit_requests.empty());

  (*updates->fields.lock())->snapshot.phase = desktop_updates::Phase::idle;
  quit();
  // Once idle, a single exit request with status 0.
  EXPECT_EQ(fake.lifecycle.exit_requests, std::vector<int>{0});
}

}  // namespace
}  // namespace nimbrel::lib
