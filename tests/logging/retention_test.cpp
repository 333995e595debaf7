// The 90-day keeping rule, migration from version 2, and the counts of a restore preview.
#include "logging/retention.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "logging/record_documents.hpp"
#include "logging/records.hpp"

namespace nimbrel::logging {
namespace {

using common::SecretJson;

using namespace std::chrono;
using testing::daily_log;
using testing::daily_session;
using testing::empty_records;
using testing::empty_version2_records;
using testing::fasting_session;
using testing::kDayMs;
using testing::kMay1Noon;
using testing::note_entry;
using testing::parse_secret;
using testing::record_id;
using testing::weight_entry;

// Ninety days in milliseconds: 90 × 86'400'000.
constexpr std::uint64_t kSpan = 7'776'000'000;
constexpr std::uint64_t kHour = 3'600'000;

// Milliseconds since the Unix epoch for a UTC day and time of day, the unit every validator and
// retention call takes.
std::uint64_t epoch_ms(sys_days day, minutes time_of_day) {
  return static_cast<std::uint64_t>(duration_cast<milliseconds>((day + time_of_day).time_since_epoch()).count());
}

// The ids left in one list, in stored order.
std::vector<std::string> ids(const SecretJson& records, const char* list) {
  std::vector<std::string> out;
  // Reads each id as a string, which a document that passed validation has.
  for (const auto& item : records[list]) out.push_back(item["id"].get<std::string>());
  return out;
}

// Retention assumes a document valid at the same now; every fixture is checked first.
void retain(SecretJson& records, std::uint64_t now) {
  // On failure, ASSERT returns from this helper only. apply_retention is then not run on the
  // invalid fixture, and the calling test goes on with the failure recorded.
  ASSERT_TRUE(validate_tracker_records(records, now, 3)) << records.dump();
  apply_retention(records, now);
  // After retention the document must still validate at the same now; for example, no entry may be
  // left linked to a removed session.
  EXPECT_TRUE(validate_tracker_records(records, now, 3)) << "retention keeps a valid document valid";
}

// The cutoff is now minus kSpan, and nothing is removed while now is below kSpan. At now equal to
// kSpan the cutoff is 0. The session ending at 2000 stays with its linked entry at 1500, while the
// unlinked entry recorded at exactly 0 and the 1970-01-01 log are removed.
TEST(Retention, NothingGoesBeforeTheFirstFullSpan) {
  SecretJson records = empty_records();
  records["dailySessions"].push_back(daily_session(record_id(1), 1000, 2000));
  records["entries"].push_back(weight_entry(record_id(2), 1500, "daily-window", record_id(1)));
  records["entries"].push_back(weight_entry(record_id(3), 0));
  records["dailyLogs"].push_back(daily_log(record_id(4), "1970-01-01"));
  const SecretJson original = records;

  retain(records, kSpan - 1);
  EXPECT_EQ(records, original);

  // From here on the cutoff is 0: the session ended after it, the unlinked entry and the log did not.
  retain(records, kSpan);
  EXPECT_EQ(ids(records, "dailySessions"), std::vector<std::string>{record_id(1)});
  EXPECT_EQ(ids(records, "entries"), std::vector<std::string>{record_id(2)});
  EXPECT_TRUE(records["dailyLogs"].empty());
}

// A session that ended exactly at the cutoff is removed, and one ending 1 ms after it stays. A
// linked entry follows its session whatever its own time. An unlinked entry at the cutoff is
// removed, while one at cutoff + 1 stays.
TEST(Retention, SessionsAndEntriesAtTheCutoff) {
  const std::uint64_t now = kMay1Noon;
  const std::uint64_t cutoff = now - kSpan;
  SecretJson records = empty_records();
  records["fastingSessions"].push_back(fasting_session(record_id(1), cutoff - 2 * kHour, cutoff));
  records["dailySessions"].push_back(daily_session(record_id(2), cutoff, cutoff + 1));
  // The array given here becomes the stored order of the entries.
  records["entries"] = SecretJson::array({
      weight_entry(record_id(10), cutoff - kHour, "fasting-session", record_id(1)),  // goes with its session
      weight_entry(record_id(11), cutoff, "daily-window", record_id(2)),             // stays with its session
      note_entry(record_id(12), cutoff, "at the cutoff"),
      note_entry(record_id(13), cutoff + 1, "just after it"),
  });

  retain(records, now);
  EXPECT_TRUE(records["fastingSessions"].empty());
  EXPECT_EQ(ids(records, "dailySessions"), std::vector<std::string>{record_id(2)});
  EXPECT_EQ(ids(records, "entries"), (std::vector<std::string>{record_id(11), record_id(13)}));
}

// A fasting session still recording after 200 days is kept, and so is its linked entry. The daily
// session that ended when the fast started is removed with its own linked entry, and the unlinked
// note from that moment is removed too.
TEST(Retention, ALongRecordingKeepsItsEntries) {
  const std::uint64_t now = kMay1Noon;
  const std::uint64_t started = now - 200 * kDayMs;
  SecretJson records = empty_records();
  records["dailySessions"].push_back(daily_session(record_id(1), started - kDayMs, started));
  records["fastingSessions"].push_back(fasting_session(record_id(2), started, 0));
  records["entries"] = SecretJson::array({
      weight_entry(record_id(10), started, "daily-window", record_id(1)),
      weight_entry(record_id(11), started, "fasting-session", record_id(2)),
      note_entry(record_id(12), started, "unlinked"),
  });

  retain(records, now);
  EXPECT_TRUE(records["dailySessions"].empty());
  EXPECT_EQ(ids(records, "fastingSessions"), std::vector<std::string>{record_id(2)});
  EXPECT_EQ(ids(records, "entries"), std::vector<std::string>{record_id(11)});
}

// Logs are cut by calendar date in their own zone. In UTC, 1 May minus 90 days is 1 February,
// which is removed, while 2 February is kept. In Kiritimati, already on 2 May, both edge dates
// move one day later.
TEST(Retention, DailyLogsKeepNinetyDatesOfTheirOwnZone) {
  // At 12:00 UTC on 1 May 2024 it is already 2 May in Kiritimati (UTC+14).
  struct Case {
    const char* zone;
    const char* removed;
    const char* kept;
  };
  const Case cases[] = {
      {"UTC", "2024-02-01", "2024-02-02"},
      {"Pacific/Kiritimati", "2024-02-02", "2024-02-03"},
  };
  for (const auto& c : cases) {
    SecretJson records = empty_records();
    records["dailyLogs"].push_back(daily_log(record_id(1), c.removed, c.zone));
    records["dailyLogs"].push_back(daily_log(record_id(2), c.kept, c.zone));
    retain(records, kMay1Noon);
    EXPECT_EQ(ids(records, "dailyLogs"), std::vector<std::string>{record_id(2)}) << c.zone;
  }
}

TEST(Retention, DailyLogEdgeAcrossADaylightSavingChange) {
  // 22:30 UTC on 5 April 2024 is 00:30 on 6 April in Berlin (summer time). Ninety calendar days
  // back is 7 January, in winter time; ninety days of 24 hours back lands on 6 January there.
  const std::uint64_t now = epoch_ms(sys_days{year{2024} / 4 / 5}, hours{22} + minutes{30});
  SecretJson records = empty_records();
  records["dailyLogs"] = SecretJson::array({
      daily_log(record_id(1), "2024-01-07", "Europe/Berlin"),
      daily_log(record_id(2), "2024-01-08", "Europe/Berlin"),
      daily_log(record_id(3), "2024-04-06", "Europe/Berlin"),
  });
  // 7 January is removed and 8 January kept, which matches the calendar-day rule and not a
  // subtraction of 90 × 24 hours.
  retain(records, now);
  EXPECT_EQ(ids(records, "dailyLogs"), (std::vector<std::string>{record_id(2), record_id(3)}));

  // The autumn change: 23:30 UTC on 27 October 2024 is 00:30 on 28 October in Berlin (winter
  // time); 90 calendar days back is 30 July, in summer time.
  const std::uint64_t autumn = epoch_ms(sys_days{year{2024} / 10 / 27}, hours{23} + minutes{30});
  records["dailyLogs"] = SecretJson::array({
      daily_log(record_id(1), "2024-07-30", "Europe/Berlin"),
      daily_log(record_id(2), "2024-07-31", "Europe/Berlin"),
  });
  // In autumn, 30 July is removed and 31 July kept, again counted by calendar date in Berlin.
  retain(records, autumn);
  EXPECT_EQ(ids(records, "dailyLogs"), std::vector<std::string>{record_id(2)});
}

// Retention only deletes, so the kept entries come out in the order they were stored, not sorted
// by time.
TEST(Retention, RemainingItemsKeepTheirStoredOrder) {
  const std::uint64_t now = kMay1Noon;
  SecretJson records = empty_records();
  for (unsigned i = 0; i < 6; ++i) {
    // Alternately too old and recent, stored newest first.
    const std::uint64_t recorded = (i % 2 == 0) ? now - i * kHour : now - kSpan - i;
    records["entries"].push_back(weight_entry(record_id(i), recorded));
  }
  retain(records, now);
  EXPECT_EQ(ids(records, "entries"), (std::vector<std::string>{record_id(0), record_id(2), record_id(4)}));
}

// record_count adds up the items of the four lists: 3 sessions, 4 entries and 5 logs give 12.
// Retention removes the session that ended 99 days ago together with its two linked entries, and
// the January log, which makes 4 removals.
TEST(RestorePreview, CountsBeforeAndAfterRetention) {
  const std::uint64_t now = kMay1Noon;
  SecretJson records = empty_records();
  records["dailySessions"].push_back(daily_session(record_id(1), now - 100 * kDayMs, now - 99 * kDayMs));
  records["dailySessions"].push_back(daily_session(record_id(2), now - 10 * kDayMs, now - 9 * kDayMs));
  records["fastingSessions"].push_back(fasting_session(record_id(3), now - kDayMs, now - kHour));
  records["entries"].push_back(weight_entry(record_id(4), now - 100 * kDayMs, "daily-window", record_id(1)));
  records["entries"].push_back(weight_entry(record_id(5), now - 99 * kDayMs, "daily-window", record_id(1)));
  records["entries"].push_back(weight_entry(record_id(6), now - 10 * kDayMs, "daily-window", record_id(2)));
  records["entries"].push_back(note_entry(record_id(7), now - kDayMs, "felt fine"));
  for (unsigned i = 0; i < 5; ++i) {
    // Every date here except 15 January is within the 90 dates kept at 1 May in UTC.
    const char* dates[] = {"2024-01-15", "2024-04-01", "2024-04-02", "2024-04-03", "2024-04-04"};
    records["dailyLogs"].push_back(daily_log(record_id(10 + i), dates[i]));
  }

  const std::size_t before = record_count(records);
  retain(records, now);
  EXPECT_EQ(before, 12u);
  EXPECT_EQ(records["dailySessions"].size() + records["fastingSessions"].size(), 2u);
  EXPECT_EQ(records["entries"].size() + records["dailyLogs"].size(), 6u);
  EXPECT_EQ(before - record_count(records), 4u);
  // Every session left has ended, so no session counts as recording.
  EXPECT_FALSE(has_recording_session(records));
}

// With only the ended daily session the result is false; adding a recording fasting session makes
// it true. Both sessions count toward record_count.
TEST(RestorePreview, ARecordingFastIsActive) {
  SecretJson records = empty_records();
  records["dailySessions"].push_back(daily_session(record_id(1), kMay1Noon - 3 * kHour, kMay1Noon - 2 * kHour));
  EXPECT_FALSE(has_recording_session(records));
  records["fastingSessions"].push_back(fasting_session(record_id(2), kMay1Noon - kHour, 0));
  EXPECT_TRUE(has_recording_session(records));
  EXPECT_EQ(record_count(records), 2u);
  EXPECT_EQ(record_count(empty_records()), 0u);
}

// A version-2 document that is valid at kMay1Noon: an ended daily session, then a recording
// fasting session, then an unlinked note.
SecretJson valid_version2() {
  SecretJson records = empty_version2_records();
  records["dailySessions"].push_back(daily_session(record_id(1), kMay1Noon - 3 * kHour, kMay1Noon - 2 * kHour));
  records["fastingSessions"].push_back(fasting_session(record_id(2), kMay1Noon - kHour, 0));
  records["entries"].push_back(note_entry(record_id(3), kMay1Noon - kHour, "water"));
  return records;
}

// Migration sets schemaVersion to 3 and adds an empty dailyLogs list, changing nothing else. The
// result must come back identical after a dump and a re-read, so the version has to be stored as
// an unsigned integer, as the reader produces it.
TEST(Migration, Version2BecomesVersion3) {
  const SecretJson original = valid_version2();
  const auto migrated = migrate_records(original, kMay1Noon);
  ASSERT_TRUE(migrated.has_value());
  SecretJson expected = original;
  expected["schemaVersion"] = 3u;
  expected["dailyLogs"] = SecretJson::array();
  EXPECT_EQ(*migrated, expected);
  EXPECT_TRUE((*migrated)["schemaVersion"].is_number_unsigned()) << "written as the reader would read it";
  EXPECT_EQ(migrated->dump(), common::read_secret_json(migrated->dump()).value().dump());
}

// A valid version-3 document is returned equal to the input.
TEST(Migration, Version3PassesUnchanged) {
  SecretJson records = empty_records();
  records["dailyLogs"].push_back(daily_log(record_id(1), "2024-05-01"));
  EXPECT_EQ(migrate_records(records, kMay1Noon), records);
}

// The document is written back in its own key order: migration sets the version where it stands
// and adds the daily logs last; retention removes items and moves no key.
TEST(Migration, MigrationAndRetentionKeepTheKeyOrder) {
  const auto migrated =
      migrate_records(parse_secret(R"({"schemaVersion":2,"entries":[],"fastingSessions":[],"dailySessions":[]})"),
                      kMay1Noon);
  ASSERT_TRUE(migrated.has_value());
  // Compared as text, so the key order counts and not just the JSON values.
  EXPECT_EQ(std::string_view(migrated->dump()), R"({"schemaVersion":3,"entries":[],"fastingSessions":[],"dailySessions":[],"dailyLogs":[]})");

  // A log whose keys are in an unusual order; its text must come back unchanged after retention.
  const std::string kept =
      R"({"timeZone":"UTC","date":"2024-05-01","followedPlan":true,"weight":null,"id":")" + record_id(1) + "\"}";
  const std::string old =
      R"({"timeZone":"UTC","date":"2024-01-01","followedPlan":true,"weight":null,"id":")" + record_id(2) + "\"}";
  const auto document = [](const std::string& logs) {
    return R"({"entries":[],"dailyLogs":[)" + logs + R"(],"schemaVersion":3,"fastingSessions":[],"dailySessions":[]})";
  };
  // The old log is stored before the kept one. Only the kept log remains, with every key,
  // including those inside it, where it stood.
  SecretJson records = parse_secret(document(old + "," + kept));
  ASSERT_TRUE(validate_tracker_records(records, kMay1Noon, 3));
  apply_retention(records, kMay1Noon);
  EXPECT_EQ(std::string_view(records.dump()), document(kept));
}

// Each of these gives nullopt: a version-2 document with an invalid entry, a version-2 document
// that already has dailyLogs, a decimal version, version 1, and a version-3 document with a log
// dated after today.
TEST(Migration, AnythingElseIsNone) {
  SecretJson bad_entry = valid_version2();
  bad_entry["entries"][0]["schemaVersion"] = 1u;
  SecretJson with_logs = valid_version2();
  with_logs["dailyLogs"] = SecretJson::array();
  SecretJson fractional = valid_version2();
  fractional["schemaVersion"] = parse_secret("2.0");
  SecretJson version1 = valid_version2();
  version1["schemaVersion"] = 1u;
  SecretJson bad_version3 = empty_records();
  bad_version3["dailyLogs"].push_back(daily_log(record_id(1), "2024-05-02"));
  for (const auto* value : {&bad_entry, &with_logs, &fractional, &version1, &bad_version3}) {
    EXPECT_EQ(migrate_records(*value, kMay1Noon), std::nullopt) << value->dump();
  }
  // A non-object document also gives nullopt.
  EXPECT_EQ(migrate_records(parse_secret("[2,[],[],[]]"), kMay1Noon), std::nullopt);
  // A document that is valid at kMay1Noon also gives nullopt at the time from which every document
  // is refused.
  EXPECT_EQ(migrate_records(valid_version2(), 4'102'444'800'000), std::nullopt);
}

}  // namespace
}  // namespace nimbrel::logging
