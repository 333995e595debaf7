/*
 * Reads the time-zone name and the XDG folders for a freedesktop session. read_zone_name tries TZ,
 * then the localtime link, then the timezone file, and each helper answers nothing so that the
 * next source is tried. The folder functions share xdg_dir, which prefers an absolute XDG variable
 * and otherwise builds on home_dir. XdgSystem fills the sources with fixed system paths and the
 * current TZ on every call, and forwards the clocks to the common ones.
 */
#include "desktop/xdg/system.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <vector>

#include "common/clock.hpp"
#include "common/zones.hpp"

namespace nimbrel::desktop::xdg {
namespace {

constexpr std::string_view kZoneinfo = "zoneinfo/";

// Takes what follows the first "zoneinfo/", so "/usr/share/zoneinfo/Europe/Berlin" gives
// "Europe/Berlin"; text with no marker, or with nothing after it, gives nothing.
std::optional<std::string> after_zoneinfo(std::string_view path) {
  const auto at = path.find(kZoneinfo);
  if (at == std::string_view::npos) return std::nullopt;
  std::string name(path.substr(at + kZoneinfo.size()));
  if (name.empty()) return std::nullopt;
  return name;
}

std::optional<std::string> zone_from_tz(std::string_view tz) {
  // A leading colon is dropped, so ":Europe/Berlin" and "Europe/Berlin" are read alike.
  if (!tz.empty() && tz.front() == ':') tz.remove_prefix(1);
  std::string name(tz);
  // An absolute path must contain "zoneinfo/"; "/etc/localtime" names nothing.
  if (!name.empty() && name.front() == '/') {
    auto inner = after_zoneinfo(name);
    if (!inner) return std::nullopt;
    name = *inner;
  }
  // A POSIX rule such as "CET-1CEST" or an unknown word names no zone.
  if (!common::is_zone_name(name)) return std::nullopt;
  return name;
}

std::optional<std::string> zone_from_link(const std::filesystem::path& link) {
  std::error_code error;
  const auto target = std::filesystem::read_symlink(link, error);
  if (error) return std::nullopt;
  return after_zoneinfo(target.string());
}

std::optional<std::string> zone_from_file(const std::filesystem::path& file) {
  std::ifstream in(file);
  std::string line;
  // Only the first line counts; a missing file and an empty line give nothing.
  if (!in || !std::getline(in, line)) return std::nullopt;
  // A line of only blanks gives nothing, and "  Europe/Berlin\r" is trimmed to "Europe/Berlin".
  const auto first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return std::nullopt;
  const auto last = line.find_last_not_of(" \t\r");
  return line.substr(first, last - first + 1);
}

std::optional<std::filesystem::path> home_dir() {
  // HOME is used only when it is absolute; otherwise the password entry of the real user ID is
  // asked.
  if (const char* home = std::getenv("HOME"); home != nullptr && home[0] == '/') return std::filesystem::path(home);
  const long size_hint = sysconf(_SC_GETPW_R_SIZE_MAX);
  // A non-positive size hint falls back to a 16384-byte buffer.
  std::vector<char> buffer(size_hint > 0 ? static_cast<std::size_t>(size_hint) : 16384);
  passwd entry{};
  passwd* found = nullptr;
  // getpwuid_r can succeed with no entry, leaving found null; that case and a relative home folder
  // give nothing.
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
      found->pw_dir == nullptr || found->pw_dir[0] != '/') {
    return std::nullopt;
  }
  return std::filesystem::path(found->pw_dir);
}

// The XDG base directory rule: the variable when it holds an absolute path, else the default
// under the home folder.
std::optional<std::filesystem::path> xdg_dir(const char* variable, const char* fallback_under_home) {
  // A relative value such as "data" is ignored, so XDG_DATA_HOME=data still leads to
  // ~/.local/share.
  if (const char* value = std::getenv(variable); value != nullptr && value[0] == '/') {
    return std::filesystem::path(value);
  }
  auto home = home_dir();
  if (!home) return std::nullopt;
  return *home / fallback_under_home;
}

}  // namespace

std::optional<std::string> read_zone_name(const ZoneSources& sources) {
  if (sources.tz) {
    if (auto zone = zone_from_tz(*sources.tz)) return zone;
  }
  if (auto zone = zone_from_link(sources.localtime)) return zone;
  return zone_from_file(sources.timezone_file);
}

std::optional<std::filesystem::path> user_data_dir(const std::string& identifier) {
  auto base = xdg_dir("XDG_DATA_HOME", ".local/share");
  if (!base) return std::nullopt;
  // With HOME=/home/u and no XDG_DATA_HOME this gives /home/u/.local/share/<identifier>; the
  // folder is not created.
  return *base / identifier;
}

std::optional<std::filesystem::path> user_cache_dir(const std::string& identifier) {
  auto base = xdg_dir("XDG_CACHE_HOME", ".cache");
  if (!base) return std::nullopt;
  return *base / identifier;
}

std::optional<std::filesystem::path> user_config_home() { return xdg_dir("XDG_CONFIG_HOME", ".config"); }

std::optional<std::string> XdgSystem::time_zone_name() {
  ZoneSources sources{.localtime = "/etc/localtime", .timezone_file = "/etc/timezone"};
  // With TZ unset, tz stays empty and the files decide; a TZ that names no zone also falls through
  // to them.
  if (const char* tz = std::getenv("TZ")) sources.tz = tz;
  return read_zone_name(sources);
}

std::optional<std::filesystem::path> XdgSystem::app_data_dir() { return user_data_dir(identifier_); }

std::uint64_t XdgSystem::now_ms() { return common::now_ms(); }

std::uint64_t XdgSystem::uptime_ms() { return common::uptime_ms(); }

}  // namespace nimbrel::desktop::xdg
