#pragma once
// Reads the text of a `logging_request` into a tracker request. The text is one JSON object
// naming its operation in "op" and giving exactly that operation's fields, each once and with its
// type; the same request may come as an array of the operation name followed by its fields in
// declared order. Only JSON white space may follow the value.
#include <string_view>

#include <optional>
#include "logging_service/tracker_request.hpp"

namespace nimbrel::private_logging {

// Nothing when the text is not a valid request. Everything read from it lives in wiped memory.
std::optional<logging_service::TrackerRequest> read_tracker_request(std::string_view text);

}  // namespace nimbrel::private_logging
