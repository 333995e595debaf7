// An export file: its Base64 text, and its bytes as a file, through the size and header checks.
// Opening stops short of the key derivation (64 MiB Argon2id per attempt); what it would decrypt
// is the records document, which has a target of its own.
#include "fuzz_input.hpp"
#include "record_backup/export_container.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (auto decoded = record_backup::decode_log_export(fuzz::as_text(data, size)); decoded) {
    if (!record_backup::check_export_container(*decoded)) __builtin_trap();
  }
  (void)record_backup::check_export_container({data, size});
  return 0;
}
