#pragma once
// The launch switches: those that only print something (they never open the window nor wake a
// running instance), and the note on arguments the program ignores.
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace nimbrel::lib {

// The text for `--help` or `--version` (the first one given wins), or nothing for a normal start.
std::optional<std::string> informational_text(std::span<const std::string_view> args);

// One line for each argument that is neither `--help`, `-h` nor `--version` nor one the desktop
// layer `accepts` (its toolkit's own options are gone from `args` by then), naming it as ignored;
// an argument given twice is named once. Empty when every argument is known. A launch goes on as
// it would without them: a second launch's arguments have no effect on the running instance.
std::string ignored_arguments_text(std::span<const std::string_view> args, bool (*accepts)(std::string_view arg));

}  // namespace nimbrel::lib
