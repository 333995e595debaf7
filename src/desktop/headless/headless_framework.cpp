#include "desktop/headless/headless_framework.hpp"

#include <iostream>
#include <mutex>
#include <thread>

#include "common/json_reader.hpp"
#include "common/managed_state.hpp"
#include "common/task_pool.hpp"
#include "desktop/arguments.hpp"
#include "desktop/xdg/autostart.hpp"
#include "desktop/xdg/system.hpp"

namespace nimbrel::desktop::headless {
namespace {

using common::Json;

// Every line the harness prints goes through here, whole, from any thread.
class LineWriter {
 public:
  void write(const Json& line) {
    std::lock_guard lock(mutex_);
    std::fputs((line.dump() + "\n").c_str(), stdout);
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
    if (label == main_->label()) return main_;
    return nullptr;
  }

 private:
  std::shared_ptr<Window> main_ = std::make_shared<HeadlessWindow>();
};

class PrintedEvents final : public Events {
 public:
  explicit PrintedEvents(LineWriter& out) : out_(out) {}
  void emit_all(std::string_view event, const Json& payload) override { emit_to("*", event, payload); }
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    out_.write({{"event", event}, {"target", label}, {"payload", payload}});
  }

 private:
  LineWriter& out_;
};

class LineLifecycle final : public Lifecycle {
 public:
  bool request_exit(int status) override {
    std::lock_guard lock(mutex_);
    exit_status_ = status;
    return true;
  }
  [[noreturn]] void exit_now(int status) override {
    std::fflush(stdout);
    std::exit(status);
  }
  bool on_main_thread() const override { return std::this_thread::get_id() == main_thread_; }

  std::optional<int> exit_status() {
    std::lock_guard lock(mutex_);
    return exit_status_;
  }

 private:
  std::thread::id main_thread_ = std::this_thread::get_id();
  std::mutex mutex_;
  std::optional<int> exit_status_;
};

class PrintedNotifier final : public Notifier {
 public:
  explicit PrintedNotifier(LineWriter& out) : out_(out) {}
  common::Status notify(const Notification& n) override {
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
  common::Status build(const TrayConfig&, std::function<void(std::string_view)>) override { return {}; }
};

class PresetDialogs final : public FileDialogs {
 public:
  explicit PresetDialogs(const HeadlessOptions& options) : options_(options) {}
  std::optional<std::filesystem::path> choose_open(const FileDialogRequest&) override { return options_.open_file; }
  std::optional<std::filesystem::path> choose_save(const FileDialogRequest&) override { return options_.save_file; }

 private:
  HeadlessOptions options_;
};

class LineResponder final : public Responder {
 public:
  LineResponder(LineWriter& out, Json label) : out_(out), label_(std::move(label)) {}
  void resolve(JsonText value) override {
    auto parsed = common::read_json(value.text);
    out_.write({{"label", label_}, {"ok", true}, {"value", parsed ? *parsed : Json(value.text)}});
  }
  void reject(std::string text) override { out_.write({{"label", label_}, {"ok", false}, {"error", text}}); }

 private:
  LineWriter& out_;
  Json label_;
};

}  // namespace

struct HeadlessFramework::Ports {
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
  std::unique_ptr<App> app;
};

HeadlessFramework::HeadlessFramework(HeadlessOptions options) : options_(std::move(options)) {}
HeadlessFramework::~HeadlessFramework() = default;


common::Status HeadlessFramework::build(Context context) {
  context_ = std::make_unique<Context>(std::move(context));
  ports_ = std::make_unique<Ports>(*context_, options_);
  auto& p = *ports_;
  p.app = std::make_unique<App>(App{*context_, p.states, p.tasks, p.windows, p.events, p.lifecycle, p.notifier,
                                    p.opener, p.autostart, p.system, p.tray, p.dialogs});
  if (registered().setup) return registered().setup(*p.app);
  return {};
}

void HeadlessFramework::handle_line(const std::string& line) {
  auto& out = ports_->out;
  auto parsed = common::read_json(line);
  if (!parsed || !parsed->is_object() || !parsed->contains("cmd") || !(*parsed)["cmd"].is_string()) {
    out.write({{"label", nullptr}, {"ok", false}, {"error", "harness: each line is {\"cmd\": …, \"args\": {…}}"}});
    return;
  }
  const Json& request = *parsed;
  const Json label = request.value("label", Json());
  const std::string command = request["cmd"].get<std::string>();
  const std::string window = request.value("window", std::string("main"));
  const std::string origin = request.value("origin", std::string("nimbrel://localhost"));

  auto responder = std::make_shared<LineResponder>(out, label);
  if (!command_admitted(*context_, command, window, origin)) {
    responder->reject("command " + command + " not allowed");
    return;
  }
  auto args = request.contains("args") ? read_arguments(request["args"].dump(), command) : Arguments{};
  if (!args) {
    responder->reject(args.error());
    return;
  }
  Invoke call{command, std::move(*args), window, responder};
  if (!registered().invoke || !registered().invoke(*ports_->app, call)) responder->reject("command " + command + " not found");
}

int HeadlessFramework::run_event_loop() {
  if (registered().page_load) registered().page_load(*ports_->app, "main", PageLoadEvent::started);
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos) continue;
    handle_line(line);
    if (auto status = ports_->lifecycle.exit_status()) {
      ports_->tasks.drain();
      return *status;
    }
  }
  ports_->tasks.drain();
  return 0;
}

common::Result<HeadlessOptions> parse_headless_options(int argc, char** argv) {
  HeadlessOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string flag = argv[i];
    if ((flag == "--open-file" || flag == "--save-file") && i + 1 < argc) {
      (flag == "--open-file" ? options.open_file : options.save_file) = std::filesystem::path(argv[++i]);
    } else {
      return common::fail("unknown option " + flag + " (expected --open-file PATH, --save-file PATH)");
    }
  }
  return options;
}

}  // namespace nimbrel::desktop::headless
