#include "lib/setup.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/shared_facts.hpp"
#include "common/sqlite.hpp"
#include "desktop_updates/state.hpp"
#include "fakes/files.hpp"
#include "lib/dispatcher.hpp"
#include "lib/state.hpp"
#include "logging_service/private_logging.hpp"
#include "shell_app.hpp"

namespace nimbrel::lib {
namespace {

using testing::ShellApp;
using testing::make_call;
using testing::responder_of;

class Setup : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = std::filesystem::temp_directory_path() /
             ("nimbrel-setup-" + std::to_string(::getpid()) + "-" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(outside());
  }

  // A folder beside the data folder, for the files that links in the data folder name.
  std::filesystem::path outside() const { return folder.string() + "-outside"; }

  void store_options_row(const std::string& text) {
    auto opened = common::sqlite::open_database(folder / "clock.sqlite");
    ASSERT_FALSE(opened.error);
    common::sqlite::Statement insert(opened.database, "INSERT OR REPLACE INTO desktop_options(id,data) VALUES(1,?1)");
    ASSERT_TRUE(insert.ok());
    ASSERT_TRUE(insert.bind_text(1, text));
    ASSERT_EQ(insert.step(), common::sqlite::Step::done);
  }

  Options options_after_start() {
    ShellApp fake;
    fake.system.data_dir = folder;
    EXPECT_TRUE(build_shell(fake.app).ok());
    return **fake.app.states.get<State>()->options.lock();
  }

  std::filesystem::path folder;
};

TEST_F(Setup, RegistersTheStatesAndBuildsTheTray) {
  ShellApp fake;
  fake.system.data_dir = folder;
  ASSERT_TRUE(build_shell(fake.app).ok());

  auto updates = fake.app.states.get<desktop_updates::State>();
  ASSERT_NE(updates, nullptr);
  EXPECT_EQ((*updates->fields.lock())->snapshot.phase, desktop_updates::Phase::idle);
  EXPECT_EQ((*updates->fields.lock())->snapshot.current_version, common::facts::kVersion);

  auto state = fake.app.states.get<State>();
  ASSERT_NE(state, nullptr);
  EXPECT_TRUE(std::holds_alternative<ClockDatabase>(**state->store.lock()));
  EXPECT_TRUE(std::filesystem::exists(folder / "clock.sqlite"));

  ASSERT_TRUE(fake.tray.built.has_value());
  EXPECT_EQ(fake.tray.built->tooltip, "Nimbrel");
  ASSERT_EQ(fake.tray.built->items.size(), 2u);
  EXPECT_EQ(fake.tray.built->items[0].id, "show");
  EXPECT_EQ(fake.tray.built->items[0].text, "Open clock");
  EXPECT_EQ(fake.tray.built->items[1].id, "quit");
  EXPECT_EQ(fake.tray.built->items[1].text, "Quit");
  EXPECT_EQ(fake.tray.built->icon_rgba.size(), 4096u);

  fake.tray.on_item("quit");
  EXPECT_EQ(fake.lifecycle.exit_requests, std::vector<int>{0});
}

TEST_F(Setup, AMissingIconOrAFailingTrayStopsStartUp) {
  ShellApp no_icon;
  no_icon.context.default_icon = {};
  auto missing = build_shell(no_icon.app);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "missing icon");

  ShellApp failing;
  failing.tray.fails = true;
  EXPECT_FALSE(build_shell(failing.app).ok());
}

TEST_F(Setup, AnUnresolvableDataFolderKeepsUnavailableForTheRun) {
  ShellApp fake;
  fake.system.data_dir = std::nullopt;
  ASSERT_TRUE(build_shell(fake.app).ok());
  auto state = fake.app.states.get<State>();
  EXPECT_EQ(std::get<common::Code>(**state->store.lock()), common::Code::unavailable);
  auto call = make_call("set_desktop_options", {{"options", common::Json::parse("[true,true,false]")}});
  invoke_handler(fake.app, call);
  EXPECT_EQ(responder_of(call).rejected, "unavailable");
}

TEST_F(Setup, ANewerSchemaIsRefusedAndLeftUntouched) {
  std::filesystem::create_directories(folder);
  {
    auto opened = common::sqlite::open_database(folder / "clock.sqlite");
    ASSERT_FALSE(opened.error);
    ASSERT_TRUE(opened.database.execute("CREATE TABLE future(x); PRAGMA user_version=2;"));
  }

  ShellApp fake;
  fake.system.data_dir = folder;
  ASSERT_TRUE(build_shell(fake.app).ok());
  EXPECT_EQ(std::get<common::Code>(**fake.app.states.get<State>()->store.lock()), common::Code::invalid_data);
}

// Which of the two databases came up: the clock store holds a connection, the tracker a vault.
struct OpenedStores {
  bool clock = false;
  bool records = false;
  bool operator==(const OpenedStores&) const = default;
};

OpenedStores start(const std::filesystem::path& data_dir) {
  ShellApp fake;
  fake.system.data_dir = data_dir;
  EXPECT_TRUE(build_shell(fake.app).ok());
  const StoreSlot& store = **fake.app.states.get<State>()->store.lock();
  if (const auto* code = std::get_if<common::Code>(&store)) {
    EXPECT_EQ(*code, common::Code::unavailable);
  }
  return {std::holds_alternative<ClockDatabase>(store),
          (**fake.app.states.get<logging_service::PrivateLogging>()->state.lock()).has_value()};
}

unsigned mode_of(const std::filesystem::path& path) {
  struct stat info {};
  EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

struct LinkCase {
  const char* name;
  const char* place;  // in the data folder
  bool names_a_file;  // otherwise the link dangles
  OpenedStores opened;
};

TEST_F(Setup, ALinkInPlaceOfADatabaseOrItsJournalLeavesThatStoreUnavailableAndItsTargetUntouched) {
  const OpenedStores no_clock{.clock = false, .records = true};
  const OpenedStores no_records{.clock = true, .records = false};
  for (const LinkCase& link : {
           LinkCase{"clock database to a file", "clock.sqlite", true, no_clock},
           LinkCase{"clock database, dangling", "clock.sqlite", false, no_clock},
           LinkCase{"clock journal to a file", "clock.sqlite-journal", true, no_clock},
           LinkCase{"clock journal, dangling", "clock.sqlite-journal", false, no_clock},
           LinkCase{"records database to a file", "logging/records.sqlite", true, no_records},
           LinkCase{"records database, dangling", "logging/records.sqlite", false, no_records},
           LinkCase{"records journal to a file", "logging/records.sqlite-journal", true, no_records},
           LinkCase{"records journal, dangling", "logging/records.sqlite-journal", false, no_records},
       }) {
    SCOPED_TRACE(link.name);
    std::filesystem::remove_all(folder);
    std::filesystem::remove_all(outside());
    ASSERT_EQ(start(folder), (OpenedStores{.clock = true, .records = true}));  // both made, as on a first start
    std::filesystem::create_directories(outside());
    const auto target = outside() / "notes.txt";
    if (link.names_a_file) {
      testing::put_file(target, "a person's notes");
      ASSERT_EQ(::chmod(target.c_str(), 0644), 0);
    }
    const auto place = folder / link.place;
    std::filesystem::remove(place);
    std::filesystem::create_symlink(target, place);

    for (int run = 0; run < 2; ++run) EXPECT_EQ(start(folder), link.opened);
    EXPECT_EQ(std::filesystem::read_symlink(place), target);
    if (link.names_a_file) {
      EXPECT_EQ(testing::file_bytes(target), "a person's notes");
      EXPECT_EQ(mode_of(target), 0644u);
    } else {
      EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(target)));
    }
  }
}

TEST_F(Setup, ADataFolderThatIsALinkKeepsWorking) {
  const auto real = outside() / "data";
  std::filesystem::create_directories(real);
  std::filesystem::create_symlink(real, folder);
  for (int run = 0; run < 2; ++run) EXPECT_EQ(start(folder), (OpenedStores{.clock = true, .records = true}));
  EXPECT_TRUE(std::filesystem::is_symlink(folder));
  EXPECT_EQ(mode_of(real / "clock.sqlite"), 0600u);
  EXPECT_EQ(mode_of(real / "logging" / "records.sqlite"), 0600u);
}

TEST_F(Setup, StoredOptionsSurviveARestartAndBadRowsStartWithAllOff) {
  {
    ShellApp fake;
    fake.system.data_dir = folder;
    ASSERT_TRUE(build_shell(fake.app).ok());
    auto call = make_call("set_desktop_options",
                          {{"options", common::Json::parse(R"({"background":true,"notifications":true,"autostart":false})")}});
    invoke_handler(fake.app, call);
    ASSERT_EQ(responder_of(call).resolved_text, "null");
  }
  auto restored = options_after_start();
  EXPECT_TRUE(restored.background);
  EXPECT_TRUE(restored.notifications);
  EXPECT_FALSE(restored.autostart);

  for (const std::string& bad : std::vector<std::string>{R"({"background":true,"notifications":true})",
                          R"({"background":true,"notifications":true,"autostart":true,"x":true})",
                          R"({"background":true,"background":true,"notifications":true,"autostart":true})",
                          R"({"background":true,"notifications":true,"autostart":true}x)",
                          // well-formed, but past the bound for stored text
                          R"({"background":true,"notifications":true,"autostart":true})" + std::string(1'048'576, ' ')}) {
    store_options_row(bad);
    auto options = options_after_start();
    EXPECT_FALSE(options.background || options.notifications || options.autostart) << bad;
  }
}

// The heartbeat asks this once per tick; a poisoned options lock counts as off.
TEST(NotificationsOn, FollowsTheOptionAndAPoisonedLockIsOff) {
  State on(StoreSlot(common::Code::unavailable), Options{.notifications = true});
  State off(StoreSlot(common::Code::unavailable), Options{});
  State poisoned(StoreSlot(common::Code::unavailable), Options{.notifications = true});
  poisoned.options.poison();
  EXPECT_TRUE(notifications_on(on));
  EXPECT_FALSE(notifications_on(off));
  EXPECT_FALSE(notifications_on(poisoned));
}

}  // namespace
}  // namespace nimbrel::lib
