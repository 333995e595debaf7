#pragma once
// Running work on the GTK main loop from any thread. GTK and WebKit objects may only be touched
// there; worker threads post to it and, for queries, wait for the answer with a timeout so that a
// busy or finished loop can never hang them.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace nimbrel::desktop::gtk {

// True on the process's main thread (the one that runs the loop).
bool on_main_thread();

// Queues the function on the default main context, never running it synchronously, even on the
// main thread; answers false once the loop has ended for good.
bool post_to_main(std::function<void()> fn);

// Called when the event loop has returned: later posts are refused.
void mark_main_loop_ended();

inline constexpr std::chrono::milliseconds kMainLoopQueryTimeout{2000};

// Runs the function on the main loop and answers its result: directly when already there, else
// posted, waiting at most `timeout`. Nothing when it could not be posted or timed out.
template <class T>
std::optional<T> call_on_main(std::function<T()> fn, std::chrono::milliseconds timeout = kMainLoopQueryTimeout) {
  if (on_main_thread()) return fn();
  struct Slot {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> value;
  };
  auto slot = std::make_shared<Slot>();
  // The slot is shared so that a caller that gave up leaves nothing dangling.
  if (!post_to_main([slot, fn = std::move(fn)] {
        T value = fn();
        std::lock_guard lock(slot->mutex);
        slot->value = std::move(value);
        slot->done.notify_all();
      })) {
    return std::nullopt;
  }
  std::unique_lock lock(slot->mutex);
  slot->done.wait_for(lock, timeout, [&] { return slot->value.has_value(); });
  return slot->value;
}

}  // namespace nimbrel::desktop::gtk
