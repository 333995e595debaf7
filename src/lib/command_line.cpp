#include "lib/command_line.hpp"

#include "lib/context.hpp"

namespace nimbrel::lib {

std::optional<std::string> informational_text(std::span<const std::string_view> args) {
  const desktop::Identity facts = identity();
  for (std::string_view arg : args) {
    if (arg == "--version") return facts.product_name + " " + facts.version + "\n";
    if (arg == "--help" || arg == "-h") {
      return "Usage: nimbrel [--help] [--version]\n\n" + facts.product_name + ": " + facts.description +
             ".\nA second launch brings the running clock's window forward.\n\n"
             "  -h, --help   print this help and exit\n"
             "  --version    print the version and exit\n";
    }
  }
  return std::nullopt;
}

}  // namespace nimbrel::lib
