// A legacy history backup through its conversion. The random source refuses, so an accepted
// backup ends at the export writer before the key derivation.
#include <span>

#include "fuzz_input.hpp"
#include "record_backup/legacy_history.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const common::crypto::RandomSource no_random = [](std::span<unsigned char>) { return false; };
  auto converted = record_backup::convert_legacy_history(fuzz::as_text(data, size), "passphrase", no_random,
                                                         [] { return fuzz::kNowMs; });
  if (converted) __builtin_trap();
  return 0;
}
