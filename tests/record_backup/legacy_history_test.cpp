/*
 * Covers convert_legacy_history. It checks the text of a settings-and-history backup and writes
 * its sessions into a freshly encrypted version-3 log export sealed with a temporary passphrase.
 * Each test builds a backup with history_backup and converts it at a fixed clock. It then opens
 * the result with decode_log_export and open_log_export and compares it with records_with. The
 * refusal suite also runs validate_settings_backup on each input, which shows which texts pass the
 * settings check alone yet are still refused by the conversion.
 */
#include "record_backup/legacy_history.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>

#include "record_backup/export_container.hpp"
#include "validation/clock_documents.hpp"

namespace nimbrel::record_backup {
namespace {

using common::Json;
using nimbrel::testing::session;
using nimbrel::testing::uuid_for;

constexpr std::uint64_t kNow = 1'800'000'000'000;
constexpr std::string_view kPassphrase = "temporary passphrase";

// A fixed clock, so every time-dependent check in one conversion sees the same now.
std::function<std::uint64_t()> clock_at(std::uint64_t now) {
  return [now] { return now; };
}

Json history_backup(Json sessions) {
  Json settings = nimbrel::testing::valid_preferences();
  settings.erase("schemaVersion");
  settings.erase("storage");
  return {{"format", "nimbrel-backup"}, {"schemaVersion", 1u},           {"createdAtMs", kNow},
          {"settings", settings},       {"kind", "settings-and-history"}, {"sessions", std::move(sessions)}};
}

Json two_sessions() {
  // The first session ends 60,000,000 ms before now. The second runs from 9,000,000 ms to 1,000 ms
  // before now, so the two never overlap.
  return Json::array({session(uuid_for(1), kNow - 90'000'000, kNow - 60'000'000),
                      session(uuid_for(2), kNow - 9'000'000, kNow - 1'000)});
}

// The page writes backups indented by two spaces.
std::string text_of(const Json& backup) { return backup.dump(2); }

common::Result<std::string, common::Code> convert(const std::string& text, std::uint64_t now = kNow) {
  return convert_legacy_history(text, kPassphrase, common::crypto::system_random(), clock_at(now));
}

// What previewing the export shows: the container opened with the temporary passphrase.
common::SecretJson opened(const std::string& exported) {
  auto container = decode_log_export(exported);
  EXPECT_TRUE(container.ok());
  // On failure an empty document is returned, so the caller's comparison fails instead of
  // dereferencing an error.
  if (!container) return {};
  EXPECT_EQ((*container)[9], 3) << "a version-3 container";
  auto records = open_log_export(*container, kPassphrase, kNow);
  EXPECT_TRUE(records.ok());
  return records ? *records : common::SecretJson();
}

// The converted document, with its members in the order the conversion writes them (a secret
// document keeps its key order, so equality sees it).
common::SecretJson records_with(const Json& daily_sessions) {
  // Parsed from text, so the members stay in exactly this order. value() throws if the text were
  // ever invalid.
  return common::read_secret_json(R"({"schemaVersion":3,"dailyLogs":[],"dailySessions":)" + daily_sessions.dump() +
                                  R"(,"fastingSessions":[],"entries":[]})")
      .value();
}

TEST(LegacyHistory, ExportOpensWithTheTemporaryPassphraseToTheBackupsSessions) {
  auto exported = convert(text_of(history_backup(two_sessions())));
  ASSERT_TRUE(exported.ok()) << common::code_text(exported.error());
  EXPECT_EQ(opened(*exported), records_with(two_sessions()));
}

TEST(LegacyHistory, AnEmptyHistoryGivesADocumentWithoutSessions) {
  auto exported = convert(text_of(history_backup(Json::array())));
  ASSERT_TRUE(exported.ok()) << common::code_text(exported.error());
  EXPECT_EQ(opened(*exported), records_with(Json::array()));
}

TEST(LegacyHistory, EachConversionIsFreshlyEncryptedButHoldsTheSameRecords) {
  const std::string text = text_of(history_backup(two_sessions()));
  auto first = convert(text);
  auto second = convert(text);
  ASSERT_TRUE(first.ok() && second.ok());
  // Each conversion draws its own salt and nonce, so the two texts differ while their contents
  // match.
  EXPECT_NE(*first, *second);
  EXPECT_EQ(opened(*first), opened(*second));
}

TEST(LegacyHistory, ABackupOfTheLargestSizeIsConverted) {
  std::string text = text_of(history_backup(two_sessions()));
  // Trailing spaces keep the JSON valid while lengthening the text to exactly kMaxBackupBytes.
  text.resize(validation::kMaxBackupBytes, ' ');
  EXPECT_TRUE(convert(text).ok());
}

struct Refusal {
  const char* name;
  std::function<std::string()> text;
  bool valid_backup;  // whether the settings backup check alone accepts it
  std::uint64_t now = kNow;
};

class LegacyHistoryRefusal : public ::testing::TestWithParam<Refusal> {};

TEST_P(LegacyHistoryRefusal, IsInvalidData) {
  const std::string text = GetParam().text();
  // This checks the premise first. Cases with valid_backup true are refused by the conversion's
  // own rules, not by the settings check.
  EXPECT_EQ(validation::validate_settings_backup(text, clock_at(GetParam().now)), GetParam().valid_backup);
  auto exported = convert(text, GetParam().now);
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.error(), common::Code::invalid_data);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, LegacyHistoryRefusal,
    ::testing::Values(
        Refusal{"NotJson", [] { return std::string("{\"format\": \"nimbrel-backup\""); }, false},
        Refusal{"OverTheSizeLimit",
                [] {
                  std::string text = text_of(history_backup(Json::array()));
                  // A text exactly kLegacyReadLimit bytes long is refused.
                  text.resize(kLegacyReadLimit, ' ');
                  return text;
                },
                false},
        Refusal{"CutInsideACharacter", [] { return text_of(history_backup(Json::array())) + " \xC3"; }, false},
        Refusal{"PlainSettings",
                [] {
                  Json backup = history_backup(Json::array());
                  backup.erase("sessions");
                  // A plain settings backup is valid as settings but has no history to convert.
                  backup["kind"] = "settings";
                  return text_of(backup);
                },
                true},
        Refusal{"HistoryWithoutSessions",
                [] {
                  Json backup = history_backup(Json::array());
                  // The kind still claims history but the sessions are gone, which even the
                  // settings check refuses.
                  backup.erase("sessions");
                  return text_of(backup);
                },
                false},
        Refusal{"OverlappingSessions",
                [] {
                  // The first session ends at now − 5,000,000 ms and the second starts at now −
                  // 6,000,000 ms, so they overlap by 1,000,000 ms.
                  return text_of(history_backup(Json::array({session(uuid_for(1), kNow - 9'000'000, kNow - 5'000'000),
                                                             session(uuid_for(2), kNow - 6'000'000, kNow - 1'000)})));
                },
                false},
        Refusal{"SessionNotEnded",
                [] { return text_of(history_backup(Json::array({session(uuid_for(1), kNow - 9'000'000, 0)}))); },
                false},
        // A clock session may write its id as 32 bare digits; a tracker record id may not.
        Refusal{"IdWithoutHyphens",
                [] {
                  // The settings check accepts this id, but the conversion does not.
                  return text_of(history_backup(
                      Json::array({session("00000001000040008000000000000000", kNow - 9'000'000, kNow - 1'000)})));
                },
                true},
        // The tracker accepts no document once the clock is past 2099.
        Refusal{"ClockPast2099", [] { return text_of(history_backup(two_sessions())); }, true, 4'102'444'800'000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(LegacyHistory, ThePassphraseRuleOfTheExportWriterApplies) {
  // "eleven char" is 11 characters. It is refused as invalid_data before anything is encrypted.
  auto exported = convert_legacy_history(text_of(history_backup(two_sessions())), "eleven char",
                                         common::crypto::system_random(), clock_at(kNow));
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.error(), common::Code::invalid_data);
}

TEST(LegacyHistory, AFailingRandomSourceIsUnavailable) {
  // This source fails every draw, giving unavailable just as encrypt_log_export does.
  auto exported = convert_legacy_history(text_of(history_backup(two_sessions())), kPassphrase,
                                         [](std::span<unsigned char>) { return false; }, clock_at(kNow));
  ASSERT_FALSE(exported.ok());
  EXPECT_EQ(exported.error(), common::Code::unavailable);
}

}  // namespace
}  // namespace nimbrel::record_backup
