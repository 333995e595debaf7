#include "desktop/xdg/system.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "fakes/temp_dir.hpp"

namespace nimbrel::desktop::xdg {
namespace {

class ZoneName : public ::testing::Test {
 protected:
  ZoneSources sources(std::optional<std::string> tz) const {
    return {.tz = std::move(tz), .localtime = dir_.path() / "localtime", .timezone_file = dir_.path() / "timezone"};
  }
  void link_localtime(const std::string& target) const {
    std::filesystem::create_symlink(target, dir_.path() / "localtime");
  }
  void write_timezone_file(const std::string& text) const { std::ofstream(dir_.path() / "timezone") << text; }

  testing::TempDir dir_;
};

TEST_F(ZoneName, TakesTzWhenItNamesAZone) {
  link_localtime("/usr/share/zoneinfo/Asia/Tokyo");
  const std::pair<const char*, const char*> cases[] = {
      {"Europe/Berlin", "Europe/Berlin"},
      {":Europe/Berlin", "Europe/Berlin"},
      {"/usr/share/zoneinfo/America/New_York", "America/New_York"},
      {":/usr/share/zoneinfo/Pacific/Apia", "Pacific/Apia"},
      {"UTC", "UTC"},
  };
  for (const auto& [tz, zone] : cases) EXPECT_EQ(read_zone_name(sources(tz)), zone) << tz;
}

TEST_F(ZoneName, FallsBackToTheLocaltimeLinkWhenTzNamesNoZone) {
  link_localtime("../usr/share/zoneinfo/Australia/Lord_Howe");
  for (const char* tz : {"", ":", "CET-1CEST,M3.5.0,M10.5.0/3", "Nowhere/Zone", "europe/berlin", "localtime",
                         "/etc/localtime", "../zoneinfo/Europe/Berlin"}) {
    EXPECT_EQ(read_zone_name(sources(tz)), "Australia/Lord_Howe") << tz;
  }
  EXPECT_EQ(read_zone_name(sources(std::nullopt)), "Australia/Lord_Howe");
}

TEST_F(ZoneName, FallsBackToTheTimezoneFile) {
  write_timezone_file("  Europe/Berlin \n");
  EXPECT_EQ(read_zone_name(sources(std::nullopt)), "Europe/Berlin");
  // A link that does not point into a zoneinfo folder says nothing.
  link_localtime("/etc/some-file");
  EXPECT_EQ(read_zone_name(sources(std::nullopt)), "Europe/Berlin");
}

TEST_F(ZoneName, IsNothingWhenNoSourceNamesOne) {
  EXPECT_EQ(read_zone_name(sources(std::nullopt)), std::nullopt);
  write_timezone_file("\n");
  EXPECT_EQ(read_zone_name(sources(std::nullopt)), std::nullopt);
}

TEST(UserDirs, FollowTheXdgVariablesAndIgnoreRelativeOnes) {
  testing::ScopedEnv home("HOME", "/home/tester");
  {
    testing::ScopedEnv data("XDG_DATA_HOME", "/data");
    testing::ScopedEnv cache("XDG_CACHE_HOME", "/cache");
    testing::ScopedEnv config("XDG_CONFIG_HOME", "/config");
    EXPECT_EQ(user_data_dir("app.nimbrel.desktop"), "/data/app.nimbrel.desktop");
    EXPECT_EQ(user_cache_dir("app.nimbrel.desktop"), "/cache/app.nimbrel.desktop");
    EXPECT_EQ(user_config_home(), "/config");
  }
  testing::ScopedEnv data("XDG_DATA_HOME", "relative/data");
  testing::ScopedEnv cache("XDG_CACHE_HOME", "");
  testing::ScopedEnv config("XDG_CONFIG_HOME", "config");
  EXPECT_EQ(user_data_dir("app.nimbrel.desktop"), "/home/tester/.local/share/app.nimbrel.desktop");
  EXPECT_EQ(user_cache_dir("app.nimbrel.desktop"), "/home/tester/.cache/app.nimbrel.desktop");
  EXPECT_EQ(user_config_home(), "/home/tester/.config");
}

}  // namespace
}  // namespace nimbrel::desktop::xdg
