#pragma once
// A mutex that remembers a failure: when an exception unwinds through a held guard the mutex
// becomes poisoned for the rest of the run, and every later lock() reports it instead of
// handing out data that may be half-changed.
#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace nimbrel::common {

template <class T>
class PoisonMutex {
 public:
  class Guard {
   public:
    Guard(Guard&& other) noexcept
        : owner_(std::exchange(other.owner_, nullptr)), unwinding_(other.unwinding_) {}
    Guard(const Guard&) = delete;
    Guard& operator=(const Guard&) = delete;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (owner_ == nullptr) return;
      if (std::uncaught_exceptions() > unwinding_) owner_->poisoned_.store(true);
      owner_->mutex_.unlock();
    }
    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class PoisonMutex;
    explicit Guard(PoisonMutex* owner) : owner_(owner), unwinding_(std::uncaught_exceptions()) {}
    PoisonMutex* owner_;
    int unwinding_;
  };

  PoisonMutex() = default;
  explicit PoisonMutex(T value) : value_(std::move(value)) {}
  PoisonMutex(const PoisonMutex&) = delete;
  PoisonMutex& operator=(const PoisonMutex&) = delete;

  // Empty when the mutex is poisoned.
  std::optional<Guard> lock() {
    mutex_.lock();
    if (poisoned_.load()) {
      mutex_.unlock();
      return std::nullopt;
    }
    return Guard(this);
  }

  bool poisoned() const { return poisoned_.load(); }

  // Secrets must go even after a failure: runs `discard` on the data under the mutex, poisoned
  // or not. The data may be half-changed; `discard` only resets what holds secrets and reads
  // nothing else. The mutex stays poisoned.
  template <class F>
  void discard(F&& discard) {
    std::lock_guard lock(mutex_);
    std::forward<F>(discard)(value_);
  }

  // Test hook: behave as if a thread had failed while holding the lock.
  void poison() { poisoned_.store(true); }

 private:
  std::mutex mutex_;
  std::atomic<bool> poisoned_{false};
  T value_{};
};

}  // namespace nimbrel::common
