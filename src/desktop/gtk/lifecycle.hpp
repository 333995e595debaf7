#pragma once
#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>

#include "desktop/ports.hpp"

typedef struct _GMainLoop GMainLoop;

namespace nimbrel::desktop::gtk {

class GtkLifecycle final : public Lifecycle {
 public:
  // `cleanup` runs once, when the loop has ended or before an immediate exit.
  explicit GtkLifecycle(std::function<void()> cleanup);
  ~GtkLifecycle() override;

  bool request_exit(int status) override;
  [[noreturn]] void exit_now(int status) override;
  bool request_restart(const std::filesystem::path& executable) override;
  // The executable a restart asked for, once the loop has ended.
  std::optional<std::filesystem::path> restart_target();
  bool on_main_thread() const override;

  // Runs the loop on the main thread until an exit request; answers the requested status.
  int run();

 private:
  void clean_up_once();
  GMainLoop* loop_;
  std::atomic<int> status_{0};
  std::atomic<bool> cleaned_{false};
  std::function<void()> cleanup_;
  std::mutex restart_mutex_;
  std::optional<std::filesystem::path> restart_;
};

}  // namespace nimbrel::desktop::gtk
