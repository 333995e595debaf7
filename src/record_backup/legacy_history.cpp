#include "record_backup/legacy_history.hpp"

#include "common/json_reader.hpp"
#include "common/secure_memory.hpp"
#include "logging/records.hpp"
#include "record_backup/export_container.hpp"

namespace nimbrel::record_backup {
namespace {

common::Result<common::SecretJson, common::Code> history_records(std::string_view backup_text,
                                                                 const std::function<std::uint64_t()>& clock) {
  const std::uint64_t now = clock();
  if (!validation::validate_settings_backup(backup_text, clock)) return common::fail(common::Code::invalid_data);
  // The sessions are history: they are read into wiped memory like any decrypted record.
  auto backup = common::read_secret_json(backup_text);
  if (!backup) return common::fail(common::Code::invalid_data);
  // A plain settings backup is valid but carries no history to convert.
  const auto kind = backup->find("kind");
  if (kind == backup->end() || *kind != "settings-and-history") return common::fail(common::Code::invalid_data);

  common::SecretJson records = common::SecretJson::object();
  records["schemaVersion"] = 3u;
  records["dailyLogs"] = common::SecretJson::array();
  const auto sessions = backup->find("sessions");
  records["dailySessions"] = sessions == backup->end() ? common::SecretJson() : std::move(*sessions);
  records["fastingSessions"] = common::SecretJson::array();
  records["entries"] = common::SecretJson::array();
  // The clock's session rules differ from the tracker's (id forms, the "now" of the check).
  if (!logging::validate_tracker_records(records, now, 3)) return common::fail(common::Code::invalid_data);
  return records;
}

}  // namespace

common::Result<std::string, common::Code> convert_legacy_history(std::string_view backup_text,
                                                                  std::string_view passphrase,
                                                                  const common::crypto::RandomSource& random,
                                                                  const std::function<std::uint64_t()>& clock) {
  auto records = history_records(backup_text, clock);
  if (!records) return common::fail(records.error());
  return encrypt_log_export(*records, passphrase, random);
}

}  // namespace nimbrel::record_backup
