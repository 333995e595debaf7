#pragma once
// The launch switches: those that only print something (they never open the window nor wake a
// running instance), and the refusal of any argument the program does not take.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nimbrel::lib {

// The text for `--help` or `--version` (the first one given wins), or nothing for a normal start.
std::optional<std::string> informational_text(std::span<const std::string_view> args);

// The one line refusing the first argument that is neither `--help`, `-h` nor `--version` nor
// one the desktop layer `accepts` (its toolkit's own options are gone from `args` by then),
// naming that argument and the usage; nothing when every argument is known.
std::optional<std::string> refusal_text(std::span<const std::string_view> args,
                                        bool (*accepts)(std::string_view arg));

}  // namespace nimbrel::lib
