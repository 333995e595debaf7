#include "lib/command_line.hpp"

#include "lib/context.hpp"

namespace nimbrel::lib {
namespace {

constexpr std::string_view kUsage = "nimbrel [--help] [--version]";

}  // namespace

std::optional<std::string> informational_text(std::span<const std::string_view> args) {
  const desktop::Identity facts = identity();
  for (std::string_view arg : args) {
    if (arg == "--version") return facts.product_name + " " + facts.version + "\n";
    if (arg == "--help" || arg == "-h") {
      return "Usage: " + std::string(kUsage) + "\n\n" + facts.product_name + ": " + facts.description +
             ".\nA second launch brings the running clock's window forward.\n\n"
             "  -h, --help   print this help and exit\n"
             "  --version    print the version and exit\n";
    }
  }
  return std::nullopt;
}

std::optional<std::string> refusal_text(std::span<const std::string_view> args,
                                        bool (*accepts)(std::string_view arg)) {
  for (std::string_view arg : args) {
    if (arg == "--help" || arg == "-h" || arg == "--version" || accepts(arg)) continue;
    const std::string_view what = arg.starts_with('-') && arg != "-" ? "unknown option" : "unexpected argument";
    return "nimbrel: " + std::string(what) + " '" + std::string(arg) + "' (usage: " + std::string(kUsage) + ")\n";
  }
  return std::nullopt;
}

}  // namespace nimbrel::lib
