#pragma once
// The stop signal of a running check, download or install. The state keeps one end; the
// operation polls the other at each of its waits. Dropping the state's end counts as firing it,
// so a reset that forgets the operation also stops it.
#include <atomic>
#include <memory>

namespace nimbrel::desktop_updates {

class CancelSignal {
 public:
  // The end the update state keeps: firing it or destroying it stops the operation.
  class Trigger {
   public:
    explicit Trigger(std::shared_ptr<std::atomic<bool>> flag) : flag_(std::move(flag)) {}
    Trigger(Trigger&&) = default;
    Trigger& operator=(Trigger&& other) noexcept {
      fire();
      flag_ = std::move(other.flag_);
      return *this;
    }
    ~Trigger() { fire(); }
    void fire() {
      if (flag_) flag_->store(true);
    }

   private:
    std::shared_ptr<std::atomic<bool>> flag_;
  };

  CancelSignal() : flag_(std::make_shared<std::atomic<bool>>(false)) {}
  Trigger trigger() const { return Trigger(flag_); }
  bool fired() const { return flag_->load(); }

 private:
  std::shared_ptr<std::atomic<bool>> flag_;
};

}  // namespace nimbrel::desktop_updates
