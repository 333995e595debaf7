/*
 * Runs the display-less test harness. build() assembles printing, preset and stub ports into an
 * App and runs the setup hook; run_event_loop() then reads standard input line by line, turns each
 * JSON line into an Invoke after the same command_admitted check the window uses, and hands it to
 * the registered invoke hook. Answers, events, notifications, opened URLs and a restart request
 * all go out as single JSON lines through one shared LineWriter. After each line a recorded exit
 * or restart request stops the loop, and finish() drains the task pool and runs the exit hook.
 */
#include "desktop/headless/headless_framework.hpp"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <set>
#include <thread>

#include "common/json_reader.hpp"
#include "common/managed_state.hpp"
#include "common/task_pool.hpp"
#include "desktop/raw_members.hpp"
#include "desktop/xdg/autostart.hpp"
#include "desktop/xdg/system.hpp"

namespace nimbrel::desktop::headless {
namespace {

using common::Json;

// Every line the harness prints goes through here, whole, from any thread.
class LineWriter {
 public:
  void write(const Json& line) { write_text(line.dump()); }
  // The lock is held through the write and the flush, so lines written from pool threads never
  // interleave.
  void write_text(std::string_view line) {
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
  }

 private:
  std::mutex mutex_;
};

// The hidden window "main": it exists, but is never in front.
class HeadlessWindow final : public Window {
 public:
  std::string label() const override { return "main"; }
  std::optional<bool> is_visible() override { return false; }
  std::optional<bool> is_focused() override { return false; }
  std::optional<bool> is_minimized() override { return false; }
  bool post_show() override { return true; }
  bool post_hide() override { return true; }
  bool post_set_focus() override { return true; }
};

class HeadlessWindows final : public Windows {
 public:
  std::shared_ptr<Window> find(std::string_view label) override {
    // Any other label finds nothing.
    if (label == main_->label()) return main_;
    return nullptr;
  }

 private:
  std::shared_ptr<Window> main_ = std::make_shared<HeadlessWindow>();
};

class PrintedEvents final : public Events {
 public:
  explicit PrintedEvents(LineWriter& out) : out_(out) {}
  // The target "*" marks a broadcast to every window.
  void emit_all(std::string_view event, const Json& payload) override { emit_to("*", event, payload); }
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    out_.write({{"event", event}, {"target", label}, {"payload", payload}});
  }
  // Printed with the payload's own key order.
  void emit_text_to(std::string_view label, std::string_view event, std::string_view payload_json) override {
    const Json head{{"event", event}, {"target", label}};
    std::string line = head.dump();
    // pop_back removes the closing brace of the head, so the payload text is spliced in unchanged,
    // keeping its key order: {"event":…,"target":…} becomes
    // {"event":…,"target":…,"payload":<text>}.
    line.pop_back();
    out_.write_text(line + ",\"payload\":" + std::string(payload_json) + "}");
  }

 private:
  LineWriter& out_;
};

class LineLifecycle final : public Lifecycle {
 public:
  // Only records the status; the loop checks it after each handled line, and a later request
  // overwrites an earlier one.
  bool request_exit(int status) override {
    std::lock_guard lock(mutex_);
    exit_status_ = status;
    return true;
  }
  // Ends the process at once, skipping finish(): no drain, no exit hook, no restart line.
  [[noreturn]] void exit_now(int status) override {
    std::fflush(stdout);
    std::exit(status);
  }
  // The harness does not replace itself: it reports the restart and ends.
  bool request_restart(const std::filesystem::path& executable) override {
    std::lock_guard lock(mutex_);
    restart_ = executable;
    // A restart also stops the loop, with status 0; finish() then prints the recorded path.
    exit_status_ = 0;
    return true;
  }
  std::optional<std::filesystem::path> restart() {
    std::lock_guard lock(mutex_);
    return restart_;
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  std::optional<int> exit_status() {
    std::lock_guard lock(mutex_);
    return exit_status_;
  }

 private:
  // The main thread is whichever thread constructed the Ports, in practice the one that calls
  // build().
  std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::optional<int> exit_status_;
  std::optional<std::filesystem::path> restart_;
};

class PrintedNotifier final : public Notifier {
 public:
  explicit PrintedNotifier(LineWriter& out) : out_(out) {}
  common::Status notify(const Notification& n) override {
    // A missing sound is written as JSON null.
    out_.write({{"notification",
                 {{"title", n.title}, {"body", n.body}, {"sound", n.sound ? Json(*n.sound) : Json()}, {"id", n.id}}}});
    return {};
  }

 private:
  LineWriter& out_;
};

class PrintedOpener final : public Opener {
 public:
  explicit PrintedOpener(LineWriter& out) : out_(out) {}
  common::Status open_url(std::string_view url) override {
    out_.write({{"opened", url}});
    return {};
  }

 private:
  LineWriter& out_;
};

class NoTray final : public Tray {
 public:
  // Accepts any tray and never calls the menu callback.
  common::Status build(const TrayConfig&, std::function<void(std::string_view)>) override { return {}; }
};

class PresetDialogs final : public FileDialogs {
 public:
  explicit PresetDialogs(const HeadlessOptions& options) : options_(options) {}
  // Every open dialog answers the same --open-file path, or nothing when that option was not
  // given; save dialogs likewise with --save-file.
  std::optional<std::filesystem::path> choose_open(const FileDialogRequest&) override { return options_.open_file; }
  std::optional<std::filesystem::path> choose_save(const FileDialogRequest&) override { return options_.save_file; }

 private:
  HeadlessOptions options_;
};

class LineResponder final : public Responder {
 public:
  LineResponder(LineWriter& out, Json label) : out_(out), label_(std::move(label)) {}
  // An answer on one line goes into the line as it is (the keys stay in ascending order); any
  // other is written again, and one that is not JSON goes as a string, so that a test sees it.
  void resolve(JsonText value) override {
    // A single-line valid JSON answer goes out verbatim, so {"b":1,"a":2} keeps its order b, a; an
    // answer containing a newline is parsed and written again, and text that is not JSON becomes a
    // JSON string.
    if (value.text.find('\n') == common::SecureString::npos && common::check_json(value.text)) {
      common::SecureString line = "{\"label\":";
      line.append(label_.dump()).append(",\"ok\":true,\"value\":").append(value.text).append("}");
      out_.write_text(line);
      return;
    }
    auto parsed = common::read_json(value.text);
    out_.write({{"label", label_}, {"ok", true}, {"value", parsed ? *parsed : Json(std::string(value.text.begin(), value.text.end()))}});
  }
  void reject(std::string text) override { out_.write({{"label", label_}, {"ok", false}, {"error", text}}); }

 private:
  LineWriter& out_;
  Json label_;
};

}  // namespace

struct HeadlessFramework::Ports {
  // Members are built in declaration order, so out exists before events, notifier and opener take
  // references to it.
  Ports(const Context& context, const HeadlessOptions& options)
      : events(out),
        notifier(out),
        opener(out),
        autostart(context.identity.identifier, context.identity.product_name, context.identity.description),
        system(context.identity.identifier),
        dialogs(options) {}

  LineWriter out;
  common::ManagedStates states;
  common::TaskPool tasks{4, 16};
  HeadlessWindows windows;
  PrintedEvents events;
  LineLifecycle lifecycle;
  PrintedNotifier notifier;
  PrintedOpener opener;
  xdg::FreedesktopAutostart autostart;
  xdg::XdgSystem system;
  NoTray tray;
  PresetDialogs dialogs;
  // Created last, in build(), since App holds references to all the ports above.
  std::unique_ptr<App> app;
};

HeadlessFramework::HeadlessFramework(HeadlessOptions options) : options_(std::move(options)) {}
HeadlessFramework::~HeadlessFramework() = default;


common::Status HeadlessFramework::build(Context context) {
  // Kept on the heap so the references inside Ports and App stay valid.
  context_ = std::make_unique<Context>(std::move(context));
  ports_ = std::make_unique<Ports>(*context_, options_);
  auto& p = *ports_;
  p.app = std::make_unique<App>(App{*context_, p.states, p.tasks, p.windows, p.events, p.lifecycle, p.notifier,
                                    p.opener, p.autostart, p.system, p.tray, p.dialogs});
  // The setup hook's status becomes build()'s result.
  if (registered().setup) return registered().setup(*p.app);
  return {};
}

void HeadlessFramework::handle_line(const std::string& line) {
  auto& out = ports_->out;
  // Every refusal is an ok:false line carrying the request's label, with its reason prefixed by
  // "harness: ".
  const auto refuse_line = [&out](const Json& label, const char* reason) {
    out.write({{"label", label}, {"ok", false}, {"error", std::string("harness: ") + reason}});
  };
  // Checked whole, then read member by member: only the small members are parsed, never the
  // arguments, which reach the decoders as the line wrote them.
  const auto kind = common::check_json(line);
  Json request = Json::object();
  // Invalid JSON or a non-object line leaves request empty, which the cmd check below refuses.
  if (kind && *kind == Json::value_t::object) {
    for (const auto& member : raw_members(line)) {
      if (member.key == "args") continue;
      // The line already passed check_json, so each member's value is read as valid JSON.
      request[member.key] = common::read_json(member.value).value();  // the last of a repeated key, as read_json keeps it
    }
  }
  if (!request.contains("cmd") || !request["cmd"].is_string()) {
    refuse_line(nullptr, "each line is {\"cmd\": …, \"args\": {…}}");
    return;
  }
  // A line without a label is answered with label null.
  const Json label = request.value("label", Json());
  // An absent key gives the fallback and a non-string gives nullopt: no "window" means "main",
  // while "window": 3 is refused.
  const auto text_or = [&request](const char* key, const char* fallback) -> std::optional<std::string> {
    const auto found = request.find(key);
    if (found == request.end()) return fallback;
    if (!found->is_string()) return std::nullopt;
    return found->get<std::string>();
  };
  const auto window = text_or("window", "main");
  const auto origin = text_or("origin", "nimbrel://localhost");
  if (!window || !origin) {
    refuse_line(label, "`window` and `origin` are text");
    return;
  }

  // Each argument reaches the decoders as the line wrote it. A page's arguments are a script
  // object, whose names cannot repeat; a line's could, and is refused.
  ArgumentMembers members;
  std::set<std::string> names;
  bool repeated = false;
  // A second pass, this time over every member, catches repeated keys at the top level and inside
  // args; an args value that is not an object adds no arguments and raises no error.
  for (const auto& member : raw_members(line)) {
    repeated = repeated || !names.insert(member.key).second;
    if (member.key != "args" || !member.value.starts_with('{')) continue;
    std::set<std::string> argument_names;
    for (const auto& argument : raw_members(member.value)) {
      repeated = repeated || !argument_names.insert(argument.key).second;
      // Each argument is kept as raw text; only the command's decoders parse it.
      members.emplace_back(argument.key, common::SecureString(argument.value));
    }
  }
  if (repeated) {
    refuse_line(label, "a key of the line or of its `args` is given twice");
    return;
  }

  const std::string command = request["cmd"].get<std::string>();
  auto responder = std::make_shared<LineResponder>(out, label);
  // A command that fails the permission check is answered before the invoke hook ever sees it.
  if (!command_admitted(*context_, command, *window, *origin)) {
    responder->reject("command " + command + " not allowed");
    return;
  }
  Invoke call{command, Arguments(std::move(members)), *window, responder};
  // A missing invoke hook and a false answer from it are both reported as an unknown command.
  if (!registered().invoke || !registered().invoke(*ports_->app, call)) responder->reject("command " + command + " not found");
}

int HeadlessFramework::finish(int status) {
  // Draining first lets spawned commands write their answers before the exit hook runs.
  ports_->tasks.drain();
  if (registered().exit) registered().exit(*ports_->app);
  // The restart line is the last thing the harness prints.
  if (auto restart = ports_->lifecycle.restart()) ports_->out.write({{"restart", restart->string()}});
  return status;
}

int HeadlessFramework::run_event_loop() {
  // The application sees the main page start once, before the first line is read.
  if (registered().page_load) registered().page_load(*ports_->app, "main", PageLoadEvent::started);
  // Read by the C library a buffer at a time: a document's line can be a megabyte.
  char* buffer = nullptr;
  std::size_t capacity = 0;
  ssize_t length = 0;
  // getline grows the one buffer as needed, which is why it is freed on both ways out of the loop.
  while ((length = ::getline(&buffer, &capacity, stdin)) >= 0) {
    std::string line(buffer, static_cast<std::size_t>(length));
    // Only the newline is stripped; a trailing \r stays, and the blank check below skips lines
    // made of spaces, tabs and \r alone.
    if (line.ends_with('\n')) line.pop_back();
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    handle_line(line);
    // Checked after every line, so nothing after an exit or restart request is read.
    if (auto status = ports_->lifecycle.exit_status()) {
      std::free(buffer);
      return finish(*status);
    }
  }
  std::free(buffer);
  return finish(0);
}

common::Result<HeadlessOptions> parse_headless_options(int argc, char** argv) {
  HeadlessOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    // Each flag needs a following value, and a repeated flag keeps its last value; "--open-file"
    // as the final argument fails with the unknown-option message.
    if ((flag == "--open-file" || flag == "--save-file") && i + 1 < argc) {
      (flag == "--open-file" ? options.open_file : options.save_file) = std::filesystem::path(argv[++i]);
    } else {
      return common::fail("unknown option " + flag + " (expected --open-file PATH, --save-file PATH)");
    }
  }
  return options;
}

}  // namespace nimbrel::desktop::headless
