/*
 * Runs spawned functions on two lazily grown sets of threads that share one mutex and one wake
 * condition. A shared count of unfinished jobs lets drain wait; the destructor signals stop and
 * joins every thread.
 */
#include "common/task_pool.hpp"

#include <cstdio>
#include <exception>

namespace nimbrel::common {
namespace {

// A task that throws ends itself only: the worker logs one line and takes the next job.
void run_guarded(const std::function<void()>& job) {
  try {
    job();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "task failed with an exception: %s\n", error.what());
  } catch (...) {
    std::fprintf(stderr, "task failed with an unknown exception\n");
  }
}

}  // namespace

TaskPool::TaskPool(std::size_t workers, std::size_t blocking_limit) {
  // A zero limit is raised to one so that every queue can still run its jobs.
  tasks_.limit = workers == 0 ? 1 : workers;
  blocking_.limit = blocking_limit == 0 ? 1 : blocking_limit;
}

TaskPool::~TaskPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (auto* queue : {&tasks_, &blocking_}) {
    for (auto& thread : queue->threads) thread.join();
  }
}

void TaskPool::spawn(std::function<void()> task) { enqueue(tasks_, std::move(task)); }

void TaskPool::spawn_blocking(std::function<void()> task) { enqueue(blocking_, std::move(task)); }

void TaskPool::enqueue(Queue& queue, std::function<void()> task) {
  std::lock_guard lock(mutex_);
  queue.jobs.push_back(std::move(task));
  ++running_;
  // Threads start lazily, one more whenever no thread of the queue is idle.
  if (queue.idle == 0 && queue.threads.size() < queue.limit) {
    queue.threads.emplace_back([this, &queue] { work(queue); });
  }
  // notify_all, because both queues wait on the same condition: a single notify could wake only a
  // worker of the other queue, which would go back to sleep.
  wake_.notify_all();
}

void TaskPool::work(Queue& queue) {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++queue.idle;
    wake_.wait(lock, [&] { return stopping_ || !queue.jobs.empty(); });
    --queue.idle;
    // A worker leaves only when stopping and its queue is empty, so jobs queued before destruction
    // still run.
    if (queue.jobs.empty()) return;  // stopping
    auto job = std::move(queue.jobs.front());
    queue.jobs.pop_front();
    lock.unlock();
    run_guarded(job);
    lock.lock();
    // running_ counts a job from enqueue until it finishes, so drain also waits for jobs that have
    // not started yet.
    if (--running_ == 0) settled_.notify_all();
  }
}

void TaskPool::drain() {
  std::unique_lock lock(mutex_);
  settled_.wait(lock, [&] { return running_ == 0; });
}

}  // namespace nimbrel::common
