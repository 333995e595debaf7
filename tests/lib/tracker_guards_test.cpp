#include "lib/tracker_setup.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fakes/bus_peer.hpp"
#include "fakes/main_loop_wait.hpp"
#include "fakes/private_bus.hpp"
#include "fakes/temp_dir.hpp"
#include "lib/clock_store_fixture.hpp"
#include "logging_service/private_logging.hpp"

namespace nimbrel::lib {
namespace {

using testing::BusPeer;
using testing::FakeLogind;
using testing::PrivateBus;
using testing::ScopedEnv;
using testing::ShellApp;

constexpr const char* kPassphrase = "correct horse battery staple";

// The application's guards over a fake logind on a private system bus, and a real tracker.
class TrackerGuards : public testing::ClockStoreTest {
 protected:
  void SetUp() override {
    ClockStoreTest::SetUp();
    ASSERT_FALSE(system_bus_.address().empty());
    ASSERT_FALSE(session_bus_.address().empty());
    logind_.emplace(system_bus_.address(), std::vector<std::string>{"org.freedesktop.login1"}, FakeLogind{});
    ASSERT_EQ(logind_->failure(), "");
    fake_ = start();
    start_tracker_guards(fake_->app, [] { return false; });
    tracker_ = fake_->app.states.get<logging_service::PrivateLogging>();
  }
  void TearDown() override {
    stop_tracker_guards(fake_->app);
    ClockStoreTest::TearDown();
  }

  common::Json request(const common::Json& body) {
    const testing::Reply reply = call(*fake_, "logging_request", {{"request", quoted(body.dump())}});
    EXPECT_TRUE(reply.resolved) << reply.rejected.value_or("");
    return common::Json::parse(reply.resolved.value_or("{}"));
  }
  std::string revision() { return request({{"op", "status"}}).at("revision").get<std::string>(); }

  std::vector<std::string> seen() { return logind_->inhibitors().entries; }
  int held() { return logind_->inhibitors().held; }
  void sleep(bool starting) {
    logind_->emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
                  g_variant_new("(b)", starting));
  }
  // Runs the main context (observers and logind's answers) until `done`; the fake logind and the
  // lock thread do not wake it, a short timer does.
  template <class F>
  static bool run_until(F done, guint seconds = 30) {
    const guint poll = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
    const bool held = testing::run_main_loop_until(done, seconds);
    g_source_remove(poll);
    return held;
  }
  bool session_open() {
    auto guard = tracker_->state.lock();
    return guard && **guard && (***guard).session.has_value();
  }

  PrivateBus system_bus_;
  PrivateBus session_bus_;
  ScopedEnv system_env_{"DBUS_SYSTEM_BUS_ADDRESS", system_bus_.address()};
  ScopedEnv session_env_{"DBUS_SESSION_BUS_ADDRESS", session_bus_.address()};
  ScopedEnv session_id_{"XDG_SESSION_ID", "c2"};
  std::optional<BusPeer> logind_;
  std::unique_ptr<ShellApp> fake_;
  std::shared_ptr<logging_service::PrivateLogging> tracker_;
};

const std::string kTake = "take sleep Nimbrel delay";

// The sleep comes while a request holds the tracker (as during a key derivation): logind's delay
// stays held until the lock thread has dropped the key, and is closed right after.
TEST_F(TrackerGuards, TheSleepDelayIsReleasedOnlyOnceTheKeyIsGone) {
  EXPECT_TRUE(seen().empty());
  request({{"op", "enroll"}, {"expected", revision()}, {"secret", kPassphrase}, {"consent", true}});
  ASSERT_TRUE(run_until([&] { return held() == 1; }));
  ASSERT_TRUE(session_open());

  {
    auto busy = tracker_->state.lock();
    const auto generation = tracker_->generation.load();
    sleep(true);
    ASSERT_TRUE(run_until([&] { return tracker_->generation.load() != generation; }));
    run_until([] { return false; }, 1);
    EXPECT_EQ(held(), 1) << "released while the tracker still held its key";
    EXPECT_TRUE((**busy)->session.has_value());
  }
  ASSERT_TRUE(run_until([&] { return held() == 0; }));
  EXPECT_FALSE(session_open());
  EXPECT_EQ(seen(), (std::vector<std::string>{kTake, "release"}));

  // Awake again, nothing wants it until a session opens once more.
  sleep(false);
  run_until([] { return false; }, 1);
  EXPECT_EQ(seen().size(), 2u);
  request({{"op", "unlock"}, {"expected", revision()}, {"secret", kPassphrase}});
  ASSERT_TRUE(run_until([&] { return held() == 1; }));
  EXPECT_EQ(seen(), (std::vector<std::string>{kTake, "release", kTake}));
}

// Locked from the page, the tracker needs no delay; a failed unlock leaves none either.
TEST_F(TrackerGuards, ALockOrAFailedUnlockReleasesTheSleepDelay) {
  request({{"op", "enroll"}, {"expected", revision()}, {"secret", kPassphrase}, {"consent", true}});
  ASSERT_TRUE(run_until([&] { return held() == 1; }));
  request({{"op", "lock"}});
  ASSERT_TRUE(run_until([&] { return held() == 0; }));
  const common::Json wrong{{"op", "unlock"}, {"expected", revision()}, {"secret", "not the passphrase"}};
  EXPECT_EQ(call(*fake_, "logging_request", {{"request", quoted(wrong.dump())}}).rejected, "authentication");
  ASSERT_TRUE(run_until([&] { return seen().size() >= 4 && held() == 0; }));
  EXPECT_EQ(seen(), (std::vector<std::string>{kTake, "release", kTake, "release"}));
}

}  // namespace
}  // namespace nimbrel::lib
