#include "desktop/xdg/autostart.hpp"

#include <glib.h>

#include <fstream>

#include "desktop/xdg/system.hpp"

namespace nimbrel::desktop::xdg {
namespace {

constexpr const char* kGroup = "Desktop Entry";

bool is_utf8_text(std::string_view text) {
  return g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr);
}

// Newlines and backslashes are escapes at the desktop-entry string level.
std::string escape_string_value(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

common::Result<std::filesystem::path> running_executable() {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return common::fail("cannot resolve the running executable: " + error.message());
  return path;
}

}  // namespace

common::Result<std::string> exec_field(std::string_view path) {
  if (!is_utf8_text(path)) return common::fail("executable path is not UTF-8 text");
  // Quoted whole, so any reserved character is safe; inside the quotes ", `, $ and \ are escaped
  // with a backslash, and a literal % is written %%.
  std::string quoted = "\"";
  for (char c : path) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return escape_string_value(quoted);
}

common::Result<std::string> autostart_entry_text(const AutostartEntry& entry) {
  auto exec = exec_field(entry.executable.string());
  if (!exec) return common::fail(exec.error());
  if (!is_utf8_text(entry.name) || !is_utf8_text(entry.comment)) return common::fail("entry text is not UTF-8");
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + escape_string_value(entry.name) + "\n"
         "Comment=" + escape_string_value(entry.comment) + "\n"
         "Exec=" + *exec + "\n"
         "Terminal=false\n"
         "X-GNOME-Autostart-enabled=true\n";
}

FreedesktopAutostart::FreedesktopAutostart(std::string identifier, std::string name, std::string comment)
    : identifier_(std::move(identifier)), name_(std::move(name)), comment_(std::move(comment)) {}

Result<std::filesystem::path> FreedesktopAutostart::entry_path() const {
  auto config = user_config_home();
  if (!config) return common::fail("no configuration folder (HOME is not set)");
  return *config / "autostart" / (identifier_ + ".desktop");
}

Result<bool> FreedesktopAutostart::is_enabled() {
  auto path = entry_path();
  if (!path) return common::fail(path.error());
  GKeyFile* file = g_key_file_new();
  GError* error = nullptr;
  const bool loaded = g_key_file_load_from_file(file, path->c_str(), G_KEY_FILE_NONE, &error);
  Result<bool> answer = false;
  if (loaded) {
    // An entry the session was told to skip ("Hidden=true") does not launch.
    answer = !g_key_file_get_boolean(file, kGroup, "Hidden", nullptr);
  } else if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
    answer = common::fail(std::string("cannot read autostart entry: ") + error->message);
  }
  g_clear_error(&error);
  g_key_file_free(file);
  return answer;
}

Status FreedesktopAutostart::enable() {
  auto path = entry_path();
  if (!path) return common::fail(path.error());
  auto executable = running_executable();
  if (!executable) return common::fail(executable.error());
  auto text = autostart_entry_text({.name = name_, .comment = comment_, .executable = *executable});
  if (!text) return common::fail(text.error());
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return common::fail("cannot create " + path->parent_path().string() + ": " + error.message());
  // Written beside the target and renamed over it, so a reader never sees half an entry.
  const std::filesystem::path temporary = path->string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << *text;
    out.close();
    if (!out) {
      std::filesystem::remove(temporary, error);
      return common::fail("cannot write " + temporary.string());
    }
  }
  std::filesystem::rename(temporary, *path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    return common::fail("cannot install " + path->string() + ": " + error.message());
  }
  return {};
}

Status FreedesktopAutostart::disable() {
  auto path = entry_path();
  if (!path) return common::fail(path.error());
  std::error_code error;
  std::filesystem::remove(*path, error);
  if (error) return common::fail("cannot remove " + path->string() + ": " + error.message());
  return {};
}

}  // namespace nimbrel::desktop::xdg
