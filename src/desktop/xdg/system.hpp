#pragma once
// The system facts the core asks for: the time-zone name (read afresh every call, since the user
// may change it while the application runs), the application data folder and the clocks.
#include <filesystem>
#include <optional>
#include <string>

#include "desktop/ports.hpp"

namespace nimbrel::desktop::xdg {

// Where the zone name is looked for, in this order.
struct ZoneSources {
  std::optional<std::string> tz;            // the TZ variable, when set
  std::filesystem::path localtime;          // normally /etc/localtime
  std::filesystem::path timezone_file;      // normally /etc/timezone
};

// TZ when it names a zone (":Europe/Berlin", a zoneinfo path, or the bare name), else the target of
// the localtime link after "zoneinfo/", else the first line of the timezone file.
std::optional<std::string> read_zone_name(const ZoneSources& sources);

// $XDG_DATA_HOME (when absolute) or ~/.local/share, then the application identifier.
std::optional<std::filesystem::path> user_data_dir(const std::string& identifier);
// $XDG_CACHE_HOME (when absolute) or ~/.cache, then the application identifier.
std::optional<std::filesystem::path> user_cache_dir(const std::string& identifier);
// $XDG_CONFIG_HOME (when absolute) or ~/.config.
std::optional<std::filesystem::path> user_config_home();

class XdgSystem final : public System {
 public:
  explicit XdgSystem(std::string identifier) : identifier_(std::move(identifier)) {}
  std::optional<std::string> time_zone_name() override;
  std::optional<std::filesystem::path> app_data_dir() override;
  std::uint64_t now_ms() override;
  std::uint64_t uptime_ms() override;

 private:
  std::string identifier_;
};

}  // namespace nimbrel::desktop::xdg
