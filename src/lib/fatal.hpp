#pragma once
#include <string_view>

namespace nimbrel::lib {

// A broken start-up: writes the message to standard error and aborts; nothing is cleaned up.
[[noreturn]] void fatal(std::string_view message);

}  // namespace nimbrel::lib
