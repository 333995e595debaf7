#pragma once
// The launch switches that only print something: they never open the window nor wake a running
// instance.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nimbrel::lib {

// The text for `--help` or `--version` (the first one given wins), or nothing for a normal start.
std::optional<std::string> informational_text(std::span<const std::string_view> args);

}  // namespace nimbrel::lib
