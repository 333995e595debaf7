#include <gtest/gtest.h>

#include "shell_app.hpp"
#include "lib/dispatcher.hpp"
#include "lib/options_commands.hpp"
#include "lib/options_json.hpp"
#include "lib/state.hpp"
#include "reminders/state.hpp"

namespace nimbrel::lib {
namespace {

using testing::ShellApp;
using testing::make_call;
using testing::responder_of;

TEST(OptionsReader, AcceptsTheObjectAndArrayFormsOnly) {
  struct Case {
    std::string text;
    bool ok;
    std::string reason;  // part of the refusal
  };
  const Case cases[] = {
      {R"({"background":true,"notifications":false,"autostart":true})", true, ""},
      {R"({"autostart":true,"background":true,"notifications":false})", true, ""},
      {" [true, false, true]\n", true, ""},
      {R"({"background":true,"notifications":true})", false, "missing field `autostart`"},
      {R"({"notifications":true})", false, "missing field `background`"},
      {R"({"background":true,"notifications":true,"autostart":true,"x":1})", false,
       "unknown field `x`, expected one of `background`, `notifications`, `autostart`"},
      {R"({"background":true,"background":true,"notifications":true,"autostart":true})", false, "duplicate key"},
      {R"({"background":1,"notifications":true,"autostart":true})", false, "expected a boolean"},
      {"[true,true]", false, "expected struct Options with 3 elements"},
      {"[true,true,true,true]", false, "invalid length 4"},
      {"\"options\"", false, "expected struct Options"},
      {R"({"background":true,"notifications":true,"autostart":true} x)", false, ""},
      {R"({"background":true,"notifications":true,"autostart":true}{})", false, ""},
  };
  for (const auto& c : cases) {
    auto options = read_options_text(c.text);
    EXPECT_EQ(options.ok(), c.ok) << c.text;
    if (!c.ok) {
      EXPECT_NE(options.error().find(c.reason), std::string::npos) << c.text << " → " << options.error();
    }
  }
  auto array = read_options_text("[true,true,false]");
  ASSERT_TRUE(array.ok());
  EXPECT_TRUE(array->background);
  EXPECT_TRUE(array->notifications);
  EXPECT_FALSE(array->autostart);
}

TEST(OptionsReader, WritesTheKeysInDeclaredOrder) {
  EXPECT_EQ(options_to_json({.background = true, .notifications = false, .autostart = false}),
            R"({"background":true,"notifications":false,"autostart":false})");
}

class OptionsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    auto state = std::make_shared<State>(StoreSlot(common::Code::unavailable), Options{});
    fake.app.states.manage(state);
    this->state = state;
    fake.app.states.manage(pending);
    auto schedule = pending->schedule.lock();
    (*schedule)->items.push_back({.id = "a", .at_ms = 5});
    (*schedule)->last_tick_ms = 77;
  }

  std::size_t pending_count() {
    auto schedule = pending->schedule.lock();
    return (*schedule)->items.size();
  }

  ShellApp fake;
  std::shared_ptr<State> state;
  std::shared_ptr<reminders::State> pending = std::make_shared<reminders::State>();
};

TEST_F(OptionsCommands, UndecodableOptionsChangeNothing) {
  const char* refused[] = {
      R"({"background":true,"notifications":false,"autostart":true,"extra":true})",
      R"({"background":true,"notifications":false})",
      R"({"background":1,"notifications":false,"autostart":true})",
      R"([true,false])",
  };
  for (const char* options : refused) {
    auto call = make_call("set_desktop_options", {{"options", common::Json::parse(options)}});
    invoke_handler(fake.app, call);
    ASSERT_TRUE(responder_of(call).rejected.has_value()) << options;
    EXPECT_EQ(responder_of(call).rejected->rfind("invalid args `options` for command `set_desktop_options`: ", 0), 0u)
        << *responder_of(call).rejected;
  }
  auto missing = make_call("set_desktop_options");
  invoke_handler(fake.app, missing);
  EXPECT_EQ(*responder_of(missing).rejected,
            "invalid args `options` for command `set_desktop_options`: command set_desktop_options missing required "
            "key options");
  EXPECT_TRUE(fake.autostart.calls.empty());
  EXPECT_EQ(pending_count(), 1u);
}

TEST_F(OptionsCommands, WithoutAnOpenStoreAnswersItsCodeAfterTheEarlierSteps) {
  auto call = make_call("set_desktop_options", {{"options", common::Json::parse("[true,false,true]")}});
  invoke_handler(fake.app, call);
  EXPECT_EQ(responder_of(call).rejected, "unavailable");
  // Launch at login and the pending reminders already changed; the flags did not.
  EXPECT_TRUE(fake.autostart.enabled);
  EXPECT_EQ(pending_count(), 0u);
  EXPECT_FALSE((*state->options.lock())->background);
}

TEST_F(OptionsCommands, AutostartIsNotTouchedWhenItAlreadyMatchesAndFailuresStopEarly) {
  fake.autostart.enabled = true;
  auto call = make_call("set_desktop_options", {{"options", common::Json::parse("[false,true,true]")}});
  invoke_handler(fake.app, call);
  EXPECT_EQ(fake.autostart.calls, std::vector<std::string>{"query"});
  EXPECT_EQ(pending_count(), 1u);  // notifications on: the list stays

  fake.autostart.query_fails = true;
  auto failing = make_call("set_desktop_options", {{"options", common::Json::parse("[false,false,true]")}});
  invoke_handler(fake.app, failing);
  EXPECT_EQ(responder_of(failing).rejected, "failed");
  EXPECT_EQ(pending_count(), 1u);
}

TEST_F(OptionsCommands, DesktopOptionsReportsTheLaunchAtLoginFacility) {
  { **state->options.lock() = Options{.background = true, .notifications = true, .autostart = true}; }
  fake.autostart.enabled = false;  // turned off outside the application
  auto call = make_call("desktop_options");
  invoke_handler(fake.app, call);
  EXPECT_EQ(responder_of(call).resolved_text, R"({"background":true,"notifications":true,"autostart":false})");

  state->options.poison();
  auto poisoned = make_call("desktop_options");
  invoke_handler(fake.app, poisoned);
  EXPECT_EQ(responder_of(poisoned).rejected, "failed");
}

TEST(OptionsCommandsWithoutState, AreRefusedWithTheMissingStateText) {
  ShellApp fake;
  auto call = make_call("desktop_options");
  invoke_handler(fake.app, call);
  ASSERT_TRUE(responder_of(call).rejected.has_value());
  EXPECT_NE(responder_of(call).rejected->find("state not managed"), std::string::npos);
}

}  // namespace
}  // namespace nimbrel::lib
