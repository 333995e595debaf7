// The strict JSON reader in each of its modes; an accepted value must also be writable (a value
// nested too deeply would parse and then overflow the writer's stack).
#include "common/json_reader.hpp"
#include "fuzz_input.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto text = fuzz::as_text(data, size);
  for (auto duplicates : {common::DuplicateKeys::keep_last, common::DuplicateKeys::refuse,
                          common::DuplicateKeys::refuse_top_level}) {
    if (auto value = common::read_json(text, {duplicates}); value) (void)value->dump();
  }
  if (auto secret = common::read_secret_json(text, {common::DuplicateKeys::refuse}); secret) (void)secret->dump();
  return 0;
}
