#pragma once
// The answer of a tracker operation, and its JSON text with the keys in their fixed order.
#include <cstddef>
#include <optional>
#include <string>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::logging_service {

enum class TrackerState { off, locked, unlocked };

struct RestorePreview {
  std::string token;
  std::size_t sessions = 0;
  std::size_t entries = 0;
  std::size_t expired = 0;
  bool active = false;
};

struct TrackerResponse {
  TrackerState state = TrackerState::off;
  std::string revision;
  std::optional<common::SecretJson> records;  // written as null when absent
  std::optional<std::string> lease;           // written as null when absent
  std::optional<std::string> backup;          // left out when absent
  std::optional<RestorePreview> preview;      // left out when absent
};

// An operation answers a response or one of the codes "unavailable", "failed", "invalid-data",
// "protected-version", "locked", "conflict", "authentication" or "denied".
using TrackerResult = common::Result<TrackerResponse, common::Code>;

// Keys in the order state, revision, records, lease, backup, preview; the records document keeps
// its ascending keys. The text holds decrypted records, so it lives in wiped memory.
common::SecureString write_tracker_response(const TrackerResponse& response);

}  // namespace nimbrel::logging_service
