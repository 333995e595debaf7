// The desktop options row and argument: the text form, and the written form read back.
#include "fuzz_input.hpp"
#include "lib/options_json.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  auto options = lib::read_options_text(text);
  if (auto value = common::read_json(text); value) (void)lib::read_options(*value);
  if (!options) return 0;
  auto again = lib::read_options_text(lib::options_to_json(*options));
  if (!again || again->background != options->background || again->notifications != options->notifications ||
      again->autostart != options->autostart) {
    __builtin_trap();
  }
  return 0;
}
