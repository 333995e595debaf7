#pragma once
// The page's update request: {"op": ...} with a "token" for "download" and "install".
#include <optional>
#include <string>

#include "desktop/answer.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::desktop_updates {

enum class Op { status, check, download, install, cancel };

struct UpdateRequest {
  Op op = Op::status;
  std::optional<std::string> token;  // set for download and install
};

// Reads the call's "request" argument. "download" and "install" take exactly "op" and "token";
// the other ops ignore further keys. A refusal is the framework's invalid-arguments text.
desktop::Decoded<UpdateRequest> read_update_request(const desktop::Invoke& call);

}  // namespace nimbrel::desktop_updates
