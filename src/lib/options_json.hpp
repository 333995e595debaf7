#pragma once
// The one strict JSON form of the desktop options.
#include <string>
#include <string_view>

#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "lib/options.hpp"

namespace nimbrel::lib {

// An object with exactly the three boolean keys, or an array of three booleans in declared
// order. The error is the decoder's reason.
common::Result<Options> read_options(const common::Json& value);
// The same from text, which may carry JSON white space around the value and nothing else; a key
// given twice is refused.
common::Result<Options> read_options_text(std::string_view text);

// Compact text with the keys in declared order: {"background":…,"notifications":…,"autostart":…}.
std::string options_to_json(const Options& options);

}  // namespace nimbrel::lib
