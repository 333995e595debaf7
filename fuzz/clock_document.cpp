// The clock document as `commit_state` and the stored database row meet it: parsed by the strict
// reader, checked, and written back in its stored form.
#include "common/json_reader.hpp"
#include "fuzz_input.hpp"
#include "validation/clock_readers.hpp"
#include "validation/clock_state.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = common::read_json(fuzz::as_text(data, size));
  if (!value) return 0;
  (void)validation::read_clock_data(*value);
  if (value->is_object()) {
    if (auto schedule = value->find("schedule"); schedule != value->end()) (void)validation::read_schedule(*schedule);
  }
  if (validation::validate_clock_state(*value, fuzz::kNowMs)) {
    // What is stored must read back as the same valid document.
    auto stored = validation::clock_state_text(*value);
    if (!stored) __builtin_trap();
    auto again = common::read_json(*stored);
    if (!again || *again != *value || !validation::validate_clock_state(*again, fuzz::kNowMs)) __builtin_trap();
  }
  return 0;
}
