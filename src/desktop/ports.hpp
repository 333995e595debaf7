#pragma once
// The platform facilities the application core uses. No toolkit type appears here: the GTK layer
// implements these for the real window, the headless layer for the harness, and tests use fakes.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/json_reader.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop {

using common::Json;
using common::Result;
using common::Status;

// A window of the application. Queries run on the main loop; from another thread they wait for
// it with a timeout, and a query that fails or times out answers nothing.
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;
  virtual std::optional<bool> is_visible() = 0;
  virtual std::optional<bool> is_focused() = 0;
  virtual std::optional<bool> is_minimized() = 0;
  // Each posts a message to the main loop and answers whether it could be posted.
  virtual bool post_show() = 0;
  virtual bool post_hide() = 0;
  virtual bool post_set_focus() = 0;
};

class Windows {
 public:
  virtual ~Windows() = default;
  // The window with this label, or null when there is none.
  virtual std::shared_ptr<Window> find(std::string_view label) = 0;
};

// Events from the backend to the pages. Always delivered through the main loop, never
// synchronously, so a caller may hold its locks.
class Events {
 public:
  virtual ~Events() = default;
  virtual void emit_all(std::string_view event, const Json& payload) = 0;
  virtual void emit_to(std::string_view label, std::string_view event, const Json& payload) = 0;
  // The payload already written as JSON text, for payloads whose key order is declared.
  virtual void emit_text_to(std::string_view label, std::string_view event, std::string_view payload_json) = 0;
};

class Lifecycle {
 public:
  virtual ~Lifecycle() = default;
  // Asks the event loop to end with this status; false when the loop is gone.
  virtual bool request_exit(int status) = 0;
  // Runs the framework's clean-up and ends the process at once.
  [[noreturn]] virtual void exit_now(int status) = 0;
  // Asks the event loop to end with status 0 and, once the exit hook and the framework's clean-up
  // have run, replaces the process with this executable (no arguments). If that fails the
  // process ends with status 0. False when the loop is gone.
  virtual bool request_restart(const std::filesystem::path& executable) = 0;
  virtual bool on_main_thread() const = 0;
};

struct Notification {
  std::string title;
  std::string body;
  std::optional<std::string> sound;  // a sound name, or silent
  std::int32_t id = 0;
};

class Notifier {
 public:
  virtual ~Notifier() = default;
  virtual Status notify(const Notification& notification) = 0;
};

class Opener {
 public:
  virtual ~Opener() = default;
  // Opens the URL with the system's default handler.
  virtual Status open_url(std::string_view url) = 0;
};

class Autostart {
 public:
  virtual ~Autostart() = default;
  virtual Result<bool> is_enabled() = 0;
  virtual Status enable() = 0;
  virtual Status disable() = 0;
};

class System {
 public:
  virtual ~System() = default;
  // The system's time-zone name as it stands now (read afresh every call), or nothing.
  virtual std::optional<std::string> time_zone_name() = 0;
  // The application data folder (not created here), or nothing when it cannot be resolved.
  virtual std::optional<std::filesystem::path> app_data_dir() = 0;
  virtual std::uint64_t now_ms() = 0;
  virtual std::uint64_t uptime_ms() = 0;
};

struct TrayItem {
  std::string id;
  std::string text;
};

struct TrayConfig {
  std::string tooltip;
  std::vector<TrayItem> items;
  std::vector<std::uint8_t> icon_rgba;  // square RGBA image
  int icon_size = 0;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Builds the tray icon and its menu; on_item receives the id of each clicked item on the main loop.
  virtual Status build(const TrayConfig& config, std::function<void(std::string_view id)> on_item) = 0;
};

struct FileFilter {
  std::string name;
  std::vector<std::string> extensions;
};

struct FileDialogRequest {
  std::string title;
  std::string suggested_name;  // save dialogs only
  std::vector<FileFilter> filters;
};

// Native file dialogs. Blocking: call from a worker thread, never from the main loop.
class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen file, or nothing when the user cancelled.
  virtual std::optional<std::filesystem::path> choose_open(const FileDialogRequest& request) = 0;
  virtual std::optional<std::filesystem::path> choose_save(const FileDialogRequest& request) = 0;
};

}  // namespace nimbrel::desktop
