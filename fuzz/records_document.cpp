// A decrypted records document (vault or export) as it is read: the text, the checks of both
// versions, the migration to version 3, and the written form read back.
#include "fuzz_input.hpp"
#include "logging/records.hpp"
#include "logging/retention.hpp"
#include "record_backup/records_text.hpp"

using namespace nimbrel;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto value = record_backup::read_records_text(common::SecureBytes(data, data + size));
  if (!value) return 0;
  (void)logging::validate_tracker_records(*value, fuzz::kNowMs, 2);
  (void)logging::validate_tracker_records(*value, fuzz::kNowMs, 3);
  auto migrated = logging::migrate_records(*value, fuzz::kNowMs);
  if (!migrated) return 0;
  if (!logging::validate_tracker_records(*migrated, fuzz::kNowMs, 3)) __builtin_trap();
  (void)logging::record_count(*migrated);
  (void)logging::has_recording_session(*migrated);
  logging::apply_retention(*migrated, fuzz::kNowMs);
  auto text = record_backup::write_records_text(*migrated);
  if (!text) __builtin_trap();
  if (!record_backup::read_records_text(common::SecureBytes(text->begin(), text->end()))) __builtin_trap();
  return 0;
}
