// A settings backup file's text, as the restore reads it.
#include "fuzz_input.hpp"
#include "validation/settings_backup.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)validation::validate_settings_backup(fuzz::as_text(data, size), [] { return fuzz::kNowMs; });
  return 0;
}
