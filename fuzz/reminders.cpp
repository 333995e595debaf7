// The reminder list of `replace_reminders`, read as its argument is: duplicate keys refused.
#include "common/json_reader.hpp"
#include "fuzz_input.hpp"
#include "reminders/reminder_json.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = common::read_json(fuzz::as_text(data, size), {common::DuplicateKeys::refuse});
  if (!value) return 0;
  (void)reminders::read_reminder_list(*value);
  (void)reminders::read_reminder(*value);
  (void)reminders::read_reminder_kind(*value);
  return 0;
}
