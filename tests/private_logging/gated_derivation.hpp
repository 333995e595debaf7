#pragma once
// A key derivation that stops inside its first call until the test opens the gate, to look at the
// tracker while a derivation is in progress. Every wait is bounded, so a tracker that holds its
// lock across the derivation fails the test instead of hanging it.
#include <atomic>
#include <chrono>
#include <future>

#include "common/crypto/key.hpp"
#include "logging_service/private_logging.hpp"

namespace nimbrel::testing {

inline constexpr auto kGateTimeout = std::chrono::seconds(20);

class GatedDerivation {
 public:
  GatedDerivation() : entered_(entered_signal_.get_future().share()), opened_(open_signal_.get_future().share()) {}
  ~GatedDerivation() { open(); }

  logging_service::KeyDerivation derivation() {
    // The gate is waited on through its own copy, which outlives this object on a failed test.
    return [this, opened = opened_](std::string_view passphrase,
                                    std::span<const unsigned char, common::crypto::kSaltBytes> salt) {
      if (calls_.fetch_add(1) == 0) {
        entered_signal_.set_value();
        (void)opened.wait_for(kGateTimeout);
      }
      return common::crypto::derive_vault_key(passphrase, salt);
    };
  }

  // Whether the first derivation started in time.
  bool entered() const { return entered_.wait_for(kGateTimeout) == std::future_status::ready; }

  void open() {
    if (!open_.exchange(true)) open_signal_.set_value();
  }

 private:
  std::promise<void> entered_signal_, open_signal_;
  std::shared_future<void> entered_, opened_;
  std::atomic<int> calls_{0};
  std::atomic<bool> open_{false};
};

// Whether work started with std::async ended within the gate's timeout.
template <class Work>
bool ends_in_time(std::future<Work>& running) {
  return running.wait_for(kGateTimeout) == std::future_status::ready;
}

}  // namespace nimbrel::testing
