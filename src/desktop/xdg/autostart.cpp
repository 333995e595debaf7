#include "desktop/xdg/autostart.hpp"

#include <glib.h>
#include <sys/stat.h>

#include <cerrno>

#include "common/atomic_file.hpp"
#include "common/user_file.hpp"
#include "desktop/xdg/system.hpp"

namespace nimbrel::desktop::xdg {
namespace {

constexpr const char* kGroup = "Desktop Entry";
constexpr std::size_t kMaxEntryBytes = 64 * 1024;  // ours is a few hundred bytes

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
  auto link = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return common::fail("cannot resolve the running executable: " + error.message());
  return program_on_disk(link.string());
}

}  // namespace

common::Result<std::filesystem::path> program_on_disk(std::string_view link_text) {
  const std::filesystem::path named(link_text);
  // A program replaced on disk while running reads "<path> (deleted)"; whatever now sits at the
  // path is the program the user has, if it is there at all.
  constexpr std::string_view kDeleted = " (deleted)";
  std::filesystem::path candidate = named;
  std::error_code error;
  if (!std::filesystem::is_regular_file(candidate, error) && link_text.ends_with(kDeleted)) {
    candidate = std::filesystem::path(link_text.substr(0, link_text.size() - kDeleted.size()));
  }
  if (!std::filesystem::is_regular_file(candidate, error)) {
    return common::fail("the running program is no longer on disk: " + named.string());
  }
  return candidate;
}

std::filesystem::path launcher_path(const std::filesystem::path& program) {
  const auto macos = program.parent_path();
  const auto contents = macos.parent_path();
  const auto bundle = contents.parent_path();
  const auto named = bundle.parent_path();
  const auto lib = named.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents" || bundle.extension() != ".app" ||
      lib.filename() != "lib" || named.filename().empty()) {
    return program;
  }
  const auto link = lib.parent_path() / "bin" / named.filename();
  std::error_code error;
  return std::filesystem::equivalent(link, program, error) && !error ? link : program;
}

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
  if (!is_utf8_text(entry.name) || !is_utf8_text(entry.comment) || !is_utf8_text(entry.icon)) {
    return common::fail("entry text is not UTF-8");
  }
  return "[Desktop Entry]\n"
         "Type=Application\n"
         "Version=1.0\n"
         "Name=" + escape_string_value(entry.name) + "\n"
         "Comment=" + escape_string_value(entry.comment) + "\n"
         "Exec=" + *exec + "\n"
         "Icon=" + escape_string_value(entry.icon) + "\n"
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
  struct stat info {};
  if (::lstat(path->c_str(), &info) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return false;
    return common::fail("cannot inspect " + path->string());
  }
  // Something exists at the entry's name. When it cannot be read as an entry (a folder, a FIFO,
  // broken text) it still counts as registered, so that turning the option off removes it
  // rather than failing until the user repairs it by hand.
  const auto text = common::read_user_file(*path, kMaxEntryBytes);
  if (!text) return true;
  GKeyFile* file = g_key_file_new();
  const bool loaded = g_key_file_load_from_data(file, text->data(), text->size(), G_KEY_FILE_NONE, nullptr);
  // An entry the session was told to skip ("Hidden=true") does not launch.
  const bool enabled = !loaded || !g_key_file_get_boolean(file, kGroup, "Hidden", nullptr);
  g_key_file_free(file);
  return enabled;
}

Status FreedesktopAutostart::enable() {
  auto path = entry_path();
  if (!path) return common::fail(path.error());
  auto executable = running_executable();
  if (!executable) return common::fail(executable.error());
  auto text = autostart_entry_text(
      {.name = name_, .comment = comment_, .executable = launcher_path(*executable), .icon = identifier_});
  if (!text) return common::fail(text.error());
  std::error_code error;
  std::filesystem::create_directories(path->parent_path(), error);
  if (error) return common::fail("cannot create " + path->parent_path().string() + ": " + error.message());
  // Replaced in one step, so the session never reads half an entry.
  auto written = common::write_file_atomically(*path, *text, 0644);
  if (!written) return common::fail("cannot write " + path->string() + ": " + written.error());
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
