#include "desktop/xdg/autostart.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <string>
#include <utility>

#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop::xdg {
namespace {

// The program path as a desktop environment reads it back: the key file's string rules, then
// the Exec quoting rules (which g_shell_parse_argv follows for double quotes).
std::string read_back(const std::string& exec) {
  GKeyFile* file = g_key_file_new();
  const std::string text = "[Desktop Entry]\nExec=" + exec + "\n";
  EXPECT_TRUE(g_key_file_load_from_data(file, text.c_str(), text.size(), G_KEY_FILE_NONE, nullptr));
  gchar* value = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  g_key_file_free(file);
  std::string unescaped;
  // A literal % is written %%; the launcher turns it back.
  for (const char* c = value; *c != '\0'; ++c) {
    unescaped += *c;
    if (*c == '%' && c[1] == '%') ++c;
  }
  g_free(value);
  gint argc = 0;
  gchar** argv = nullptr;
  EXPECT_TRUE(g_shell_parse_argv(unescaped.c_str(), &argc, &argv, nullptr));
  EXPECT_EQ(argc, 1);
  std::string path = argc > 0 ? argv[0] : "";
  g_strfreev(argv);
  return path;
}

TEST(ExecField, QuotesThePathSoItReadsBackUnchanged) {
  for (const char* path : {"/usr/bin/nimbrel", "/opt/My Apps/nimbrel", "/opt/a\"b/nimbrel", "/opt/$HOME/nimbrel",
                           "/opt/back\\slash/nimbrel", "/opt/100%/nimbrel", "/opt/`tick`/nimbrel",
                           "/opt/semi;colon & pipe|/nimbrel", "/opt/line\nbreak/nimbrel", "/opt/ünïcode/nimbrel"}) {
    auto exec = exec_field(path);
    ASSERT_TRUE(exec) << path;
    EXPECT_EQ(exec->find('\n'), std::string::npos) << path;
    EXPECT_EQ(read_back(*exec), path) << *exec;
  }
}

TEST(ExecField, RefusesTextThatIsNotUtf8) {
  EXPECT_FALSE(exec_field("/opt/\xff/nimbrel"));
  EXPECT_FALSE(exec_field(std::string_view("/opt/a\0b", 8)));
}

class AutostartEntryFile : public ::testing::Test {
 protected:
  std::filesystem::path entry() const { return dir_.path() / "autostart" / "app.nimbrel.desktop.desktop"; }

  testing::TempDir dir_;
  testing::ScopedEnv config_{"XDG_CONFIG_HOME", dir_.path().string()};
  FreedesktopAutostart autostart_{"app.nimbrel.desktop", "Nimbrel", "Local daily schedule clock"};
};

TEST_F(AutostartEntryFile, EnableWritesAnEntryForTheRunningProgram) {
  ASSERT_TRUE(autostart_.is_enabled());
  EXPECT_FALSE(*autostart_.is_enabled());
  ASSERT_TRUE(autostart_.enable());
  EXPECT_TRUE(*autostart_.is_enabled());

  GKeyFile* file = g_key_file_new();
  ASSERT_TRUE(g_key_file_load_from_file(file, entry().c_str(), G_KEY_FILE_NONE, nullptr));
  gchar* exec = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr);
  gchar* type = g_key_file_get_string(file, "Desktop Entry", "Type", nullptr);
  gchar* name = g_key_file_get_string(file, "Desktop Entry", "Name", nullptr);
  gchar* icon = g_key_file_get_string(file, "Desktop Entry", "Icon", nullptr);
  EXPECT_EQ(std::string(exec), "\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\"");
  EXPECT_STREQ(type, "Application");
  EXPECT_STREQ(name, "Nimbrel");
  EXPECT_STREQ(icon, "app.nimbrel.desktop");  // the installed theme icon
  g_free(icon);
  g_free(exec);
  g_free(type);
  g_free(name);
  g_key_file_free(file);
}

TEST_F(AutostartEntryFile, IsQueriedAfreshEveryTime) {
  ASSERT_TRUE(autostart_.enable());
  std::filesystem::remove(entry());
  EXPECT_FALSE(*autostart_.is_enabled());  // removed behind our back
  ASSERT_TRUE(autostart_.enable());
  std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
  EXPECT_FALSE(*autostart_.is_enabled());  // the session was told to skip it
}

TEST_F(AutostartEntryFile, DisableRemovesTheEntryAndToleratesItsAbsence) {
  ASSERT_TRUE(autostart_.enable());
  ASSERT_TRUE(autostart_.disable());
  EXPECT_FALSE(std::filesystem::exists(entry()));
  EXPECT_FALSE(*autostart_.is_enabled());
  EXPECT_TRUE(autostart_.disable());
}

// Nothing the entry's name holds keeps the user from turning the option off.
TEST_F(AutostartEntryFile, AnUnreadableEntryCountsAsRegisteredAndCanBeRemoved) {
  const auto make_folder = [this] { std::filesystem::create_directories(entry()); };
  const auto make_garbage = [this] { std::ofstream(entry(), std::ios::binary) << "\xff\xfe not an entry [[\n"; };
  const auto make_fifo = [this] { ASSERT_EQ(::mkfifo(entry().c_str(), 0600), 0); };
  const auto make_dangling = [this] { std::filesystem::create_symlink("missing.desktop", entry()); };
  const auto make_unreadable = [this] {
    std::ofstream(entry()) << "[Desktop Entry]\n";
    std::filesystem::permissions(entry(), std::filesystem::perms::none);
  };
  const std::pair<const char*, std::function<void()>> cases[] = {
      {"a folder", make_folder},   {"text that is no entry", make_garbage},     {"a FIFO", make_fifo},
      {"a dangling link", make_dangling}, {"a file without read permission", make_unreadable},
  };
  for (const auto& [name, make] : cases) {
    SCOPED_TRACE(name);
    std::filesystem::create_directories(entry().parent_path());
    make();
    const auto registered = autostart_.is_enabled();
    ASSERT_TRUE(registered);
    EXPECT_TRUE(*registered);
    ASSERT_TRUE(autostart_.disable());
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(entry())));
    EXPECT_FALSE(*autostart_.is_enabled());
  }
}

// The entry used to be written through a fixed "<entry>.tmp" name that followed a planted link.
TEST_F(AutostartEntryFile, EnableNeverWritesThroughAPlantedLink) {
  std::filesystem::create_directories(entry().parent_path());
  const auto victim = dir_.path() / "victim";
  std::ofstream(victim) << "keep me";
  std::filesystem::create_symlink(victim, entry().string() + ".tmp");
  ASSERT_TRUE(autostart_.enable());
  std::ifstream in(victim);
  std::string kept;
  std::getline(in, kept);
  EXPECT_EQ(kept, "keep me");
  EXPECT_TRUE(*autostart_.is_enabled());
}

TEST(ProgramOnDisk, FindsTheProgramOrRefuses) {
  testing::TempDir dir;
  const auto program = dir.path() / "nimbrel";
  std::ofstream(program) << "binary";
  std::filesystem::create_directory(dir.path() / "folder");
  const auto found = [](const std::string& link) -> std::string {
    auto path = program_on_disk(link);
    return path ? path->string() : "refused";
  };
  EXPECT_EQ(found(program.string()), program.string());
  EXPECT_EQ(found(program.string() + " (deleted)"), program.string());  // replaced by a newer one
  EXPECT_EQ(found((dir.path() / "gone").string() + " (deleted)"), "refused");
  EXPECT_EQ(found((dir.path() / "gone").string()), "refused");
  EXPECT_EQ(found((dir.path() / "folder").string() + " (deleted)"), "refused");
}

// An installed program is named by its bin/ link, which the desktop session knows and an update
// leaves in place; only a link that really leads to the program counts.
TEST(LauncherPath, NamesTheInstalledLinkWhenItLeadsToTheProgram) {
  testing::TempDir dir;
  const auto prefix = dir.path() / "prefix";
  const auto macos = prefix / "lib/nimbrel/Nimbrel.app/Contents/MacOS";
  const auto program = macos / "nimbrel-desktop";
  const auto link = prefix / "bin/nimbrel";
  const auto other = prefix / "other";
  std::filesystem::create_directories(macos);
  std::filesystem::create_directories(link.parent_path());
  std::ofstream(program) << "binary";
  std::ofstream(other) << "another program";

  const auto relative_link = [&] {
    std::filesystem::create_symlink("../lib/nimbrel/Nimbrel.app/Contents/MacOS/nimbrel-desktop", link);
  };
  const auto absolute_link = [&] { std::filesystem::create_symlink(program, link); };
  const auto link_elsewhere = [&] { std::filesystem::create_symlink(other, link); };
  const auto copy = [&] { std::filesystem::copy_file(program, link); };
  const auto dangling = [&] { std::filesystem::create_symlink("../lib/nimbrel/gone", link); };
  const auto none = [] {};
  const struct {
    const char* name;
    std::function<void()> make;
    std::filesystem::path from;
    std::filesystem::path expected;
  } cases[] = {
      {"relative link", relative_link, program, link},
      {"absolute link", absolute_link, program, link},
      {"a link to another program", link_elsewhere, program, program},
      {"a copy, not the same file", copy, program, program},
      {"a dangling link", dangling, program, program},
      {"no link", none, program, program},
      {"a program outside a bundle", relative_link, other, other},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove(link);
    c.make();
    EXPECT_EQ(launcher_path(c.from), c.expected);
  }
}

TEST(LauncherPath, NeedsTheWholeBundleLayout) {
  testing::TempDir dir;
  for (const char* layout : {"lib/nimbrel/Nimbrel/Contents/MacOS", "lib/nimbrel/Nimbrel.app/Contents/bin",
                             "lib/nimbrel/Nimbrel.app/Other/MacOS", "share/nimbrel/Nimbrel.app/Contents/MacOS"}) {
    SCOPED_TRACE(layout);
    const auto prefix = dir.path() / std::to_string(std::hash<std::string>{}(layout));
    const auto program = prefix / layout / "nimbrel-desktop";
    std::filesystem::create_directories(program.parent_path());
    std::filesystem::create_directories(prefix / "bin");
    std::ofstream(program) << "binary";
    std::filesystem::create_symlink(program, prefix / "bin/nimbrel");
    EXPECT_EQ(launcher_path(program), program);
  }
}

}  // namespace
}  // namespace nimbrel::desktop::xdg
