#include "desktop/xdg/autostart.hpp"

#include <gio/gio.h>
#include <gtest/gtest.h>

#include <fstream>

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
  EXPECT_EQ(std::string(exec), "\"" + std::filesystem::read_symlink("/proc/self/exe").string() + "\"");
  EXPECT_STREQ(type, "Application");
  EXPECT_STREQ(name, "Nimbrel");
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

TEST_F(AutostartEntryFile, AnUnreadableEntryIsAnError) {
  std::filesystem::create_directories(entry());  // a folder where the file should be
  EXPECT_FALSE(autostart_.is_enabled());
}

}  // namespace
}  // namespace nimbrel::desktop::xdg
