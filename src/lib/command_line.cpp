/*
 * Builds the launch texts from this build's identity: the help or version text to print, and one
 * note for each ignored argument.
 */
#include "lib/command_line.hpp"

#include <algorithm>

#include "lib/context.hpp"

namespace nimbrel::lib {

std::optional<std::string> informational_text(std::span<const std::string_view> args) {
  const desktop::Identity facts = identity();
  for (std::string_view arg : args) {
    // Arguments are scanned in order, so `-h --version` gives the help text and `--version -h` the
    // version.
    if (arg == "--version") return facts.product_name + " " + facts.version + "\n";
    if (arg == "--help" || arg == "-h") {
      return "Usage: nimbrel [--help] [--version]\n\n" + facts.product_name + ": " + facts.description +
             ".\nA second launch brings the running clock's window forward. Other arguments are ignored.\n\n"
             "  -h, --help   print this help and exit\n"
             "  --version    print the version and exit\n";
    }
  }
  return std::nullopt;
}

std::string ignored_arguments_text(std::span<const std::string_view> args, bool (*accepts)(std::string_view arg)) {
  std::string text;
  for (auto it = args.begin(); it != args.end(); ++it) {
    const std::string_view arg = *it;
    if (arg == "--help" || arg == "-h" || arg == "--version" || accepts(arg)) continue;
    // Only earlier arguments are searched, so `x y x` names `x` once, where it first appears.
    if (std::find(args.begin(), it, arg) != it) continue;
    // A lone "-" counts as an argument; "-x" and "--x" count as unknown options.
    const std::string_view what = arg.starts_with('-') && arg != "-" ? "unknown option" : "argument";
    text += "nimbrel: ignoring " + std::string(what) + " '" + std::string(arg) + "'\n";
  }
  return text;
}

}  // namespace nimbrel::lib
