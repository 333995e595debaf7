#pragma once
// The task runtime of spawned commands: a few workers for short tasks, and a separate pool for
// blocking work (dialogs, file and network I/O, key derivation) so it never starves them.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace nimbrel::common {

class TaskPool {
 public:
  TaskPool(std::size_t workers, std::size_t blocking_limit);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // A task that throws is logged on standard error and dropped; its worker goes on.
  void spawn(std::function<void()> task);
  void spawn_blocking(std::function<void()> task);

  // Waits until every queued and running task has finished (used by the harness and tests).
  void drain();

 private:
  struct Queue {
    std::deque<std::function<void()>> jobs;
    std::vector<std::thread> threads;
    std::size_t limit = 0;
    std::size_t idle = 0;
  };

  void enqueue(Queue& queue, std::function<void()> task);
  void work(Queue& queue);

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable settled_;
  Queue tasks_;
  Queue blocking_;
  std::size_t running_ = 0;
  bool stopping_ = false;
};

}  // namespace nimbrel::common
