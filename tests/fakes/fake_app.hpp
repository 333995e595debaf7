/*
 * Provides recording fakes for every port desktop::App takes, and FakeApp, which builds a real App
 * over them. A test sets failure switches before a call (fails, posting_fails, loop_gone,
 * throw_in, failing_reads), then reads what the fakes recorded. make_call builds a call whose
 * answer a RecordingResponder captures, and responder_of gets that responder back. FakeEvents,
 * FakeNotifier and RecordingResponder guard their records with a mutex; the other fakes do not.
 */
#pragma once
// A desktop::App over recording fakes, for unit tests of the core without a display.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "common/managed_state.hpp"
#include "common/task_pool.hpp"
#include "desktop/app.hpp"
#include "desktop/context.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::testing {

using common::Json;

// Answers the three window questions from its fields and records posted messages.
struct FakeWindow : desktop::Window {
  std::string name = "main";
  std::optional<bool> visible = true, focused = true, minimized = false;
  std::vector<std::string> posted;  // "show", "hide", "focus"
  bool posting_fails = false;
  int queries = 0;  // visibility, focus and minimized questions asked; each waits for the main loop

  std::string label() const override { return name; }
  std::optional<bool> is_visible() override { return ask(visible); }
  std::optional<bool> is_focused() override { return ask(focused); }
  std::optional<bool> is_minimized() override { return ask(minimized); }
  bool post_show() override { return post("show"); }
  bool post_hide() override { return post("hide"); }
  bool post_set_focus() override { return post("focus"); }

 private:
  // Counts the question, then returns the stored answer; an empty optional stands for an unknown
  // answer.
  std::optional<bool> ask(std::optional<bool> answer) {
    ++queries;
    return answer;
  }
  bool post(const char* message) {
    // When posting fails, nothing is recorded.
    if (posting_fails) return false;
    posted.emplace_back(message);
    return true;
  }
};

struct FakeWindows : desktop::Windows {
  std::shared_ptr<FakeWindow> main = std::make_shared<FakeWindow>();
  std::shared_ptr<desktop::Window> find(std::string_view label) override {
    // Finds main only by its current name. Another label, or a null main, gives nullptr.
    if (main && label == main->name) return main;
    return nullptr;
  }
};

struct FakeEvents : desktop::Events {
  struct Sent {
    std::string target;  // "*" for every view
    std::string event;
    Json payload;
    std::string payload_text;  // as emitted, for payloads written as text
  };
  std::mutex mutex;
  std::vector<Sent> sent;
  // The emit this many emits from now (0: the next one) throws std::bad_alloc, once.
  std::optional<int> throw_in;
  void emit_all(std::string_view event, const Json& payload) override { record("*", event, payload); }
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    record(std::string(label), event, payload);
  }
  void emit_text_to(std::string_view label, std::string_view event, std::string_view payload_json) override {
    record(std::string(label), event, Json::parse(payload_json), std::string(payload_json));
  }

 private:
  // All three emit paths end here, one record at a time under the lock.
  void record(std::string target, std::string_view event, const Json& payload, std::string text = {}) {
    std::lock_guard lock(mutex);
    // The check compares the value before the decrement. With throw_in = 1, the first emit is
    // recorded and leaves 0, then the second throws and clears the countdown. A throwing emit
    // records nothing.
    if (throw_in && (*throw_in)-- == 0) {
      throw_in.reset();
      throw std::bad_alloc();
    }
    sent.push_back({std::move(target), std::string(event), payload, std::move(text)});
  }
};

// exit_now throws this so a test can catch the exit status instead of the process ending.
struct ExitRequested {
  int status;
};

struct FakeLifecycle : desktop::Lifecycle {
  std::vector<int> exit_requests;
  bool loop_gone = false;
  bool main_thread = true;
  bool request_exit(int status) override {
    // Once loop_gone is set, exit and restart requests are refused and not recorded.
    if (loop_gone) return false;
    exit_requests.push_back(status);
    return true;
  }
  [[noreturn]] void exit_now(int status) override { throw ExitRequested{status}; }
  std::vector<std::filesystem::path> restarts;
  bool request_restart(const std::filesystem::path& executable) override {
    if (loop_gone) return false;
    restarts.push_back(executable);
    return true;
  }
  bool on_main_thread() const override { return main_thread; }
};

struct FakeNotifier : desktop::Notifier {
  std::mutex mutex;
  std::vector<desktop::Notification> shown;
  bool fails = false;
  common::Status notify(const desktop::Notification& notification) override {
    std::lock_guard lock(mutex);
    // A failing notify records nothing.
    if (fails) return common::fail("no notification service");
    shown.push_back(notification);
    return {};
  }
};

struct FakeOpener : desktop::Opener {
  std::vector<std::string> opened;
  bool fails = false;
  common::Status open_url(std::string_view url) override {
    // A failing open records nothing.
    if (fails) return common::fail("no handler");
    opened.emplace_back(url);
    return {};
  }
};

struct FakeAutostart : desktop::Autostart {
  bool enabled = false;
  bool query_fails = false;
  bool change_fails = false;
  std::vector<std::string> calls;  // "query", "enable", "disable"
  // Every query is logged, including a failing one.
  common::Result<bool> is_enabled() override {
    calls.emplace_back("query");
    if (query_fails) return common::fail("query failed");
    return enabled;
  }
  common::Status enable() override { return change(true); }
  common::Status disable() override { return change(false); }

 private:
  common::Status change(bool on) {
    // The call is logged before the failure check, but enabled changes only on success.
    calls.emplace_back(on ? "enable" : "disable");
    if (change_fails) return common::fail("change failed");
    enabled = on;
    return {};
  }
};

struct FakeSystem : desktop::System {
  std::optional<std::string> zone = "Europe/Berlin";
  std::optional<std::filesystem::path> data_dir;
  std::uint64_t wall_ms = 1'800'000'000'000;
  std::uint64_t uptime = 1'000;
  std::atomic<int> failing_reads{0};  // the next wall-clock reads that throw, as a broken invariant would
  std::optional<std::string> time_zone_name() override { return zone; }
  std::optional<std::filesystem::path> app_data_dir() override { return data_dir; }
  std::uint64_t now_ms() override {
    // Each throwing read uses up one. With 2, the first two reads throw and the third returns
    // wall_ms.
    if (failing_reads.load() > 0) {
      --failing_reads;
      throw std::runtime_error("injected fault");
    }
    return wall_ms;
  }
  std::uint64_t uptime_ms() override { return uptime; }
};

struct FakeTray : desktop::Tray {
  std::optional<desktop::TrayConfig> built;
  std::function<void(std::string_view)> on_item;
  bool fails = false;
  // On success, a test can call on_item with a string to drive the handler the core passed in.
  common::Status build(const desktop::TrayConfig& config, std::function<void(std::string_view)> handler) override {
    if (fails) return common::fail("tray failed");
    built = config;
    on_item = std::move(handler);
    return {};
  }
};

struct FakeDialogs : desktop::FileDialogs {
  std::optional<std::filesystem::path> open_answer;
  std::optional<std::filesystem::path> save_answer;
  std::vector<desktop::FileDialogRequest> requests;
  // Both dialogs append to one requests list in call order.
  std::optional<std::filesystem::path> choose_open(const desktop::FileDialogRequest& request) override {
    requests.push_back(request);
    return open_answer;
  }
  std::optional<std::filesystem::path> choose_save(const desktop::FileDialogRequest& request) override {
    requests.push_back(request);
    return save_answer;
  }
};

// Window "main" on the embedded origin, and nothing else: enough for the core over fake ports.
inline desktop::Context fake_context() {
  // Only the window label and scheme are set; everything else keeps its default.
  desktop::Context context;
  context.window.label = "main";
  context.origins.scheme = "nimbrel";
  return context;
}

// Collects the answer of one call.
struct RecordingResponder : desktop::Responder {
  std::mutex mutex;
  std::optional<Json> resolved;  // the answer's text, parsed
  std::string resolved_text;
  std::optional<std::string> rejected;
  int answers = 0;
  // answers counts resolve and reject alike, so a test can check that exactly one answer came.
  void resolve(desktop::JsonText value) override {
    std::lock_guard lock(mutex);
    // The text is kept both parsed and verbatim.
    resolved = Json::parse(value.text);
    resolved_text.assign(value.text.begin(), value.text.end());
    ++answers;
  }
  void reject(std::string text) override {
    std::lock_guard lock(mutex);
    rejected = std::move(text);
    ++answers;
  }
};

// The context is whatever the test hands in; tests of the application pass its real one.
struct FakeApp {
  explicit FakeApp(desktop::Context given = fake_context()) : context(std::move(given)) {}

  desktop::Context context;
  common::ManagedStates states;
  common::TaskPool tasks{2, 4};
  FakeWindows windows;
  FakeEvents events;
  FakeLifecycle lifecycle;
  FakeNotifier notifier;
  FakeOpener opener;
  FakeAutostart autostart;
  FakeSystem system;
  FakeTray tray;
  FakeDialogs dialogs;
  // app is declared last: members are built in declaration order, so every object it refers to
  // exists first, and app is destroyed before them.
  desktop::App app{context, states, tasks,    windows, events, lifecycle,
                   notifier, opener, autostart, system, tray,  dialogs};
};

// A call with its arguments given as JSON values (each kept as its own text).
inline desktop::Invoke make_call(std::string command, const Json& args = Json::object(), std::string label = "main") {
  desktop::ArgumentMembers members;
  // Each value is dumped to its own JSON text and wrapped in a SecureString.
  for (const auto& [key, value] : args.items()) members.emplace_back(key, common::SecureString(value.dump()));
  return desktop::Invoke{std::move(command), desktop::Arguments(std::move(members)), std::move(label),
                         std::make_shared<RecordingResponder>()};
}

inline RecordingResponder& responder_of(const desktop::Invoke& call) {
  // Only valid for calls whose responder is a RecordingResponder, as make_call gives. A call with
  // a null responder must not be passed.
  return static_cast<RecordingResponder&>(*call.responder);
}

}  // namespace nimbrel::testing
