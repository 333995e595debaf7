#pragma once
// Launch at login through a freedesktop autostart entry in $XDG_CONFIG_HOME/autostart. The entry
// is looked at afresh on every query, since the user may remove it from the session settings.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "desktop/ports.hpp"

namespace nimbrel::desktop::xdg {

struct AutostartEntry {
  std::string name;
  std::string comment;
  std::filesystem::path executable;
  std::string icon;  // a theme icon name
};

// The program path as one quoted Exec argument, escaped for the Exec rules and then for the
// desktop-entry string rules; fails for text that is not UTF-8 or holds a NUL.
common::Result<std::string> exec_field(std::string_view path);

// The program an entry should start, from the text of /proc/self/exe: that path when it is a
// regular file, else the path without the " (deleted)" a replaced program reads as, when a
// program is there now; fails when there is none.
common::Result<std::filesystem::path> program_on_disk(std::string_view link_text);

// The path a launcher should name for `program`. An installed program sits in a bundle,
// <prefix>/lib/<name>/<Bundle>.app/Contents/MacOS/<file>, whose contents an update replaces;
// <prefix>/bin/<name> is the link users know it by, and it is named when it leads to `program`.
// Anything else is named as it is.
std::filesystem::path launcher_path(const std::filesystem::path& program);

// The text of the .desktop file.
common::Result<std::string> autostart_entry_text(const AutostartEntry& entry);

class FreedesktopAutostart final : public Autostart {
 public:
  FreedesktopAutostart(std::string identifier, std::string name, std::string comment);
  Result<bool> is_enabled() override;
  Status enable() override;
  Status disable() override;

 private:
  Result<std::filesystem::path> entry_path() const;
  std::string identifier_;
  std::string name_;
  std::string comment_;
};

}  // namespace nimbrel::desktop::xdg
