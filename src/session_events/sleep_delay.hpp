#pragma once
// logind's "sleep" delay lock. While we hold it, logind waits with a sleep it has announced
// (PrepareForSleep(true)) until we close it, or at most its InhibitDelayMaxSec (5 s by default).
#include <memory>
#include <mutex>

typedef struct _GDBusConnection GDBusConnection;

namespace nimbrel::session_events {

class SleepDelay : public std::enable_shared_from_this<SleepDelay> {
 public:
  // Over a system bus connection, of which it keeps a reference.
  static std::shared_ptr<SleepDelay> create(GDBusConnection* system_bus);
  ~SleepDelay();
  SleepDelay(const SleepDelay&) = delete;
  SleepDelay& operator=(const SleepDelay&) = delete;

  // Wanted from now on: asks logind for the lock unless it is held or asked for already, or a
  // sleep is on its way (logind refuses a lock then; it is asked for again at the wake-up). Never
  // blocks: logind's answer is taken on the caller's thread-default main context (for a thread
  // without one, the default context). Callable from any thread; the first refusal is reported
  // with one line on standard error.
  void hold();
  // Not wanted from now on: a held lock is closed at once, one still asked for once it arrives.
  void release();
  // PrepareForSleep's argument: true as a sleep begins, false at the wake-up, which asks for the
  // lock again while it is wanted.
  void sleeping(bool starting);

 private:
  explicit SleepDelay(GDBusConnection* system_bus);
  // Under the mutex: asks when wanted, awake, and neither held nor asked for.
  void ask_if_needed();
  // logind's answer: a descriptor to keep or close, or why there is none.
  void take(int fd, const char* refusal);

  GDBusConnection* bus_;
  std::mutex mutex_;
  bool wanted_ = false;
  bool asking_ = false;
  bool asleep_ = false;
  bool woke_while_asking_ = false;
  bool reported_ = false;
  int fd_ = -1;
};

}  // namespace nimbrel::session_events
