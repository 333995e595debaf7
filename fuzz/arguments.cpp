// Command arguments as the page sends them: the `args` object's text, then each member through
// the decoders the commands use, and the update command's request.
#include <string>
#include <string_view>

#include "desktop/arguments.hpp"
#include "desktop_updates/update_request.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::as_text(data, size);
  auto args = desktop::read_arguments(common::SecureString(text.begin(), text.end()), "fuzz");
  if (!args) return 0;
  desktop::Invoke call{"fuzz", std::move(*args), "main", nullptr};
  for (const char* key : {"data", "expected", "items", "request", "secret"}) {
    (void)desktop::json_arg(call, key);
    (void)desktop::json_arg(call, key, common::DuplicateKeys::refuse);
    (void)desktop::string_arg(call, key);
    (void)desktop::secret_string_arg(call, key);
  }
  (void)desktop_updates::read_update_request(call);
  return 0;
}
