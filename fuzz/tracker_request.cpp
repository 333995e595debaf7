// The text of a `logging_request`; a save's document then meets the records check, as the
// service runs it.
#include <variant>

#include "fuzz_input.hpp"
#include "logging/records.hpp"
#include "private_logging/tracker_request_reader.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto request = private_logging::read_tracker_request(fuzz::as_text(data, size));
  if (!request) return 0;
  if (const auto* save = std::get_if<logging_service::SaveRequest>(&*request)) {
    (void)logging::validate_tracker_records(save->records, fuzz::kNowMs, 3);
  }
  return 0;
}
