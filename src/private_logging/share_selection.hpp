#pragma once
// The strict reading of the share card's `selection` argument. Duplicate keys are refused by the
// JSON reader before this runs.
#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "private_logging/share_card.hpp"

namespace nimbrel::private_logging {

// An object with at most the key "durationMs" (an unsigned integer or null; missing means null),
// or an array of that one value. The error is the decoder's reason.
common::Result<ShareSelection> read_share_selection(const common::Json& value);

}  // namespace nimbrel::private_logging
