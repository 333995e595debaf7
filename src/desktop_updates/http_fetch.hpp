#pragma once
// The one HTTPS GET of update checks and downloads: no redirects, no proxy, bounded in time and
// size, stoppable through the operation's cancel signal.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/error_code.hpp"
#include "common/result.hpp"
#include "desktop_updates/cancel_signal.hpp"

namespace nimbrel::desktop_updates {

struct FetchRequest {
  std::string url;
  std::uint64_t max_bytes;
  std::string ca_file;                  // empty: the system's trust store
  const CancelSignal* cancel = nullptr; // polled at every wait; fired -> Code::cancelled
  std::function<void(std::uint64_t received, std::optional<std::uint64_t> total)> progress; // may be empty;
                                        // called once with 0 when the response arrives, then after every chunk
};

// Fetches the parts common::split_url reads in `url`, never a second reading of the text: an
// address it refuses, or one with a user name or password, -> network without sending anything.
// HTTPS only, no redirects (a 3xx -> network), no proxy, connect 15 s, total 120 s; status != 200 -> network;
// announced length > max or body > max -> too_large; cancelled -> cancelled.
common::Result<std::vector<std::uint8_t>, common::Code> fetch(const FetchRequest& request);

}  // namespace nimbrel::desktop_updates
