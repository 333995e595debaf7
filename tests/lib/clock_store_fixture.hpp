#pragma once
// A shell started over recording fakes on a real clock database in a temporary folder, with
// helpers to call commands and to look at or tamper with the file behind the store's back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "shell_app.hpp"
#include "common/sqlite.hpp"
#include "fakes/files.hpp"
#include "lib/dispatcher.hpp"
#include "lib/setup.hpp"
#include "lib/state.hpp"

namespace nimbrel::testing {

struct Reply {
  std::optional<std::string> resolved;  // the answer's JSON text
  std::optional<std::string> rejected;
};

class ClockStoreTest : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kNow = 1'800'000'000'000;

  void SetUp() override {
    folder = std::filesystem::temp_directory_path() / ("nimbrel-store-" + std::to_string(::getpid()) + "-" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  // A fresh process on the same data folder.
  std::unique_ptr<ShellApp> start() {
    auto fake = std::make_unique<ShellApp>();
    fake->system.data_dir = folder;
    fake->system.wall_ms = kNow;
    EXPECT_TRUE(lib::build_shell(fake->app).ok());
    return fake;
  }

  lib::State& state_of(ShellApp& fake) { return *fake.app.states.get<lib::State>(); }

  // Calls a command with each argument given as the page's JSON text; waits for spawned ones.
  static Reply call(ShellApp& fake, std::string command, std::vector<std::pair<std::string, std::string>> args = {}) {
    auto responder = std::make_shared<RecordingResponder>();
    auto read = desktop::read_arguments(args_text(args), command);
    if (!read) return Reply{.resolved = std::nullopt, .rejected = read.error()};
    desktop::Invoke invoke{std::move(command), std::move(*read), "main", responder};
    EXPECT_TRUE(lib::invoke_handler(fake.app, invoke));
    fake.tasks.drain();
    EXPECT_EQ(responder->answers, 1);
    Reply reply;
    if (responder->resolved) reply.resolved = responder->resolved_text;
    reply.rejected = responder->rejected;
    return reply;
  }

  static std::string quoted(const std::string& text) { return common::Json(text).dump(); }

  // The revision of a resolved snapshot answer.
  static std::string revision_of(const Reply& reply) {
    EXPECT_TRUE(reply.resolved.has_value()) << reply.rejected.value_or("");
    if (!reply.resolved) return {};
    return common::Json::parse(*reply.resolved).at("revision").get<std::string>();
  }

  Reply commit(ShellApp& fake, const std::string& expected, const std::string& data_text) {
    return call(fake, "commit_state", {{"expected", quoted(expected)}, {"data", data_text}});
  }
  Reply clear(ShellApp& fake, const std::string& expected) {
    return call(fake, "clear_state", {{"expected", quoted(expected)}});
  }

  std::filesystem::path database_path() const { return folder / "clock.sqlite"; }

  // Runs SQL on a second connection, as another program would.
  void sql(const std::string& statements) {
    auto opened = common::sqlite::open_database(database_path());
    ASSERT_FALSE(opened.error);
    EXPECT_TRUE(opened.database.execute(statements.c_str())) << statements;
  }

  // The first column of the first row as text ("NULL" for null, "none" without a row).
  std::string sql_value(const std::string& query) {
    auto opened = common::sqlite::open_database(database_path());
    EXPECT_FALSE(opened.error);
    common::sqlite::Statement select(opened.database, query.c_str());
    EXPECT_TRUE(select.ok()) << query;
    if (!select.ok() || select.step() != common::sqlite::Step::row) return "none";
    if (select.column_type(0) == SQLITE_NULL) return "NULL";
    return std::string(select.column_text(0));
  }

  std::filesystem::path folder;
};

}  // namespace nimbrel::testing
