// Document-level rules of the tracker records: shape, versions, limits, session order, id
// namespaces and entry links.
#include "logging/records.hpp"

#include <gtest/gtest.h>

#include "logging/record_documents.hpp"

namespace nimbrel::logging {
namespace {

using common::SecretJson;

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

// Validation time for every test in this file unless a test passes its own.
constexpr std::uint64_t kNow = kMay1Noon;
// One hour in milliseconds, used to space the session fixtures.
constexpr std::uint64_t kHour = 3'600'000;

// Validates as schema version 3 at kNow unless a test passes another time.
bool valid(const SecretJson& value, std::uint64_t now = kNow) { return validate_tracker_records(value, now, 3); }

// The expected version must equal the document's schemaVersion. An empty version-2 document passes
// only when 2 is expected. An empty version-3 document fails against 2, because it carries
// dailyLogs, and it also fails against 4.
TEST(TrackerRecords, EmptyDocumentsAndVersions) {
  EXPECT_TRUE(valid(empty_records()));
  EXPECT_TRUE(validate_tracker_records(empty_version2_records(), kNow, 2));
  EXPECT_FALSE(validate_tracker_records(empty_version2_records(), kNow, 3));
  EXPECT_FALSE(validate_tracker_records(empty_records(), kNow, 2)) << "version 2 has no dailyLogs, even empty";
  EXPECT_FALSE(validate_tracker_records(empty_records(), kNow, 4));

  // Only the unsigned integer 3 is accepted. Decimal and exponent forms with the same value, a
  // string, a negative and null are refused, so the check looks at the JSON type and not only the
  // numeric value.
  for (const char* version : {"3.0", "3e0", "\"3\"", "-3", "null"}) {
    SecretJson records = empty_records();
    records["schemaVersion"] = parse_secret(version);
    EXPECT_FALSE(valid(records)) << version;
  }
}

TEST(TrackerRecords, ShapeAndTypesOfTheDocument) {
  // An array holding the right values in order is still refused.
  EXPECT_FALSE(valid(parse_secret("[3,[],[],[],[]]"))) << "documents are objects";
  EXPECT_FALSE(valid(parse_secret("null")));
  // Each text breaks one document-level rule: a missing dailyLogs key, an unknown extra key, a
  // list key holding null, an object or a string, or a list holding a number, an array or a string
  // instead of objects.
  const char* broken[] = {
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[]})",
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[],"dailyLogs":[],"extra":1})",
      R"({"schemaVersion":3,"dailySessions":null,"fastingSessions":[],"entries":[],"dailyLogs":[]})",
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":{},"entries":[],"dailyLogs":[]})",
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":"","dailyLogs":[]})",
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[],"dailyLogs":null})",
      R"({"schemaVersion":3,"dailySessions":[1],"fastingSessions":[],"entries":[],"dailyLogs":[]})",
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[[]],"dailyLogs":[]})",
      R"({"schemaVersion":3,"dailySessions":[],"fastingSessions":[],"entries":[],"dailyLogs":["x"]})",
  };
  for (const char* text : broken) EXPECT_FALSE(valid(parse_secret(text))) << text;
}

// The boundary is a single millisecond. At 4'102'444'800'000 even an empty document fails; one
// millisecond earlier it passes.
TEST(TrackerRecords, EveryDocumentIsRefusedFrom2100On) {
  EXPECT_TRUE(valid(empty_records(), 4'102'444'799'999));
  EXPECT_FALSE(valid(empty_records(), 4'102'444'800'000));
}

// Session rules, checked in the fasting list. The start may equal now but not follow it. An end
// must be strictly after the start and not after now. Status recording goes with no endedAtMs key,
// and status ended goes with one. Timestamps must be integers.
TEST(TrackerRecords, SessionEnds) {
  struct Case {
    const char* name;
    SecretJson session;
    bool accepted;
  };
  // The end key is present but null, which is refused; a recording session must have no endedAtMs
  // key at all.
  SecretJson recording_with_null_end = fasting_session(record_id(1), kNow - kHour, 0);
  recording_with_null_end["endedAtMs"] = nullptr;
  SecretJson ended_without_end = fasting_session(record_id(1), kNow - kHour, kNow);
  ended_without_end.erase("endedAtMs");
  SecretJson other_status = fasting_session(record_id(1), kNow - kHour, 0);
  other_status["status"] = "paused";
  // The start equals kNow numerically but is written with a decimal point, and it is refused.
  SecretJson fractional_start = fasting_session(record_id(1), 0, 0);
  fractional_start["startedAtMs"] = parse_secret("1714564800000.0");
  const Case cases[] = {
      {"recording", fasting_session(record_id(1), kNow - kHour, 0), true},
      {"recording started now", fasting_session(record_id(1), kNow, 0), true},
      {"started after now", fasting_session(record_id(1), kNow + 1, 0), false},
      {"ended now", fasting_session(record_id(1), kNow - kHour, kNow), true},
      {"ended after now", fasting_session(record_id(1), kNow - kHour, kNow + 1), false},
      {"ended as it started", fasting_session(record_id(1), kNow - kHour, kNow - kHour), false},
      {"ended before it started", fasting_session(record_id(1), kNow - kHour, kNow - 2 * kHour), false},
      {"recording with a null end", recording_with_null_end, false},
      {"ended without an end", ended_without_end, false},
      {"unknown status", other_status, false},
      {"start with a decimal point", fractional_start, false},
  };
  // Each case goes alone into the fasting list of an empty version-3 document.
  for (const auto& c : cases) {
    SecretJson records = empty_records();
    records["fastingSessions"].push_back(c.session);
    EXPECT_EQ(valid(records), c.accepted) << c.name;
  }
}

// A daily session must carry a scheduleSnapshot. It can be an object, or a five-element array
// holding schemaVersion, eatingStart, eatingEnd, timeZonePolicy and enabled in that order.
TEST(TrackerRecords, DailySessionsCarryAValidSchedule) {
  const SecretJson good = daily_session(record_id(1), kNow - kHour, kNow);
  SecretJson records = empty_records();
  records["dailySessions"].push_back(good);
  EXPECT_TRUE(valid(records));

  // The schedule may also come as the array of its values.
  records["dailySessions"][0]["scheduleSnapshot"] = parse_secret(R"([1,"22:00","06:00","follow-device",false])");
  EXPECT_TRUE(valid(records));

  // Refused schedules: null, equal start and end, an end of 24:00, schedule version 2, a policy
  // other than follow-device, and an object without enabled. The 22:00 to 06:00 schedule above
  // passed, so an eating end earlier than its start is allowed.
  const char* schedules[] = {
      "null",
      R"([1,"10:00","10:00","follow-device",true])",
      R"([1,"10:00","24:00","follow-device",true])",
      R"([2,"10:00","18:00","follow-device",true])",
      R"([1,"10:00","18:00","fixed",true])",
      R"({"schemaVersion":1,"eatingStart":"10:00","eatingEnd":"18:00","timeZonePolicy":"follow-device"})",
  };
  for (const char* schedule : schedules) {
    records["dailySessions"][0]["scheduleSnapshot"] = parse_secret(schedule);
    EXPECT_FALSE(valid(records)) << schedule;
  }

  // The same valid daily session is refused in the fasting list because it has a schedule, and
  // below it is refused in the daily list without one.
  SecretJson fasting_with_schedule = good;
  SecretJson in_fasting_list = empty_records();
  in_fasting_list["fastingSessions"].push_back(fasting_with_schedule);
  EXPECT_FALSE(valid(in_fasting_list)) << "a fasting session has no schedule";
  SecretJson daily_without_schedule = good;
  daily_without_schedule.erase("scheduleSnapshot");
  records["dailySessions"][0] = daily_without_schedule;
  EXPECT_FALSE(valid(records));
}

// Two sessions, `first` starting an hour before `second`, placed in the named lists.
SecretJson two_sessions(bool first_daily, std::uint64_t first_end, bool second_daily, std::uint64_t second_end,
                        bool second_stored_first) {
  // Session 1 starts here and session 2 one hour later. A first_end of start plus one hour makes
  // the two touch exactly.
  const std::uint64_t start = kNow - 10 * kHour;
  SecretJson first = first_daily ? daily_session(record_id(1), start, first_end)
                                 : fasting_session(record_id(1), start, first_end);
  SecretJson second = second_daily ? daily_session(record_id(2), start + kHour, second_end)
                                   : fasting_session(record_id(2), start + kHour, second_end);
  SecretJson records = empty_records();
  // When both flags are equal, these two references name the same list.
  auto& first_list = records[first_daily ? "dailySessions" : "fastingSessions"];
  auto& second_list = records[second_daily ? "dailySessions" : "fastingSessions"];
  // Storing the later-starting session first shows that the order checks do not depend on stored
  // order.
  if (second_stored_first) {
    second_list.push_back(second);
    first_list.push_back(first);
  } else {
    first_list.push_back(first);
    second_list.push_back(second);
  }
  return records;
}

// All eight combinations of list membership and stored order must give the same result. Sessions
// are ordered by start across both lists, and one may start exactly when the previous one ended.
// Overlap by 1 ms is refused, and a recording session must be the latest one.
TEST(TrackerRecords, SessionsFollowEachOtherInStartOrderWhateverTheirLists) {
  const std::uint64_t second_start = kNow - 9 * kHour;
  for (const bool first_daily : {true, false}) {
    for (const bool second_daily : {true, false}) {
      for (const bool swapped : {true, false}) {
        SCOPED_TRACE(::testing::Message() << first_daily << second_daily << swapped);
        EXPECT_TRUE(valid(two_sessions(first_daily, second_start, second_daily, 0, swapped))) << "back to back";
        EXPECT_FALSE(valid(two_sessions(first_daily, second_start + 1, second_daily, 0, swapped))) << "overlap";
        // Here the first session is still recording while the later one ended at kNow, so a
        // recording session that is not last is refused.
        EXPECT_FALSE(valid(two_sessions(first_daily, 0, second_daily, kNow, swapped))) << "recording, not last";
      }
    }
  }
}

// Equal starts are refused even across the two lists and with both sessions ended.
TEST(TrackerRecords, TwoSessionsWithTheSameStartAreRefused) {
  const std::uint64_t start = kNow - 10 * kHour;
  SecretJson records = empty_records();
  records["dailySessions"].push_back(daily_session(record_id(1), start, start + kHour));
  records["fastingSessions"].push_back(fasting_session(record_id(2), start, start + kHour));
  EXPECT_FALSE(valid(records));
}

// Session ids are unique across both session lists. Entries and daily logs share a second
// namespace, and that namespace does not clash with session ids.
TEST(TrackerRecords, IdNamespaces) {
  const std::uint64_t start = kNow - 10 * kHour;
  const std::string shared = record_id(7);
  {
    SecretJson records = empty_records();
    records["dailySessions"].push_back(daily_session(shared, start, start + kHour));
    records["fastingSessions"].push_back(fasting_session(shared, start + kHour, 0));
    // The sessions meet back to back, so only the shared id can cause this refusal.
    EXPECT_FALSE(valid(records)) << "session ids are unique across both lists";
  }
  {
    SecretJson records = empty_records();
    records["fastingSessions"].push_back(fasting_session(shared, start, 0));
    // The entry is unlinked; its id equal to the session id is not read as a link.
    records["entries"].push_back(weight_entry(shared, kNow));
    records["dailyLogs"].push_back(daily_log(record_id(8), "2024-05-01"));
    EXPECT_TRUE(valid(records)) << "an entry may carry a session's id";
    // The log takes the shared id while the entry moves to another, so only one of the pair holds
    // it at this step.
    records["dailyLogs"][0]["id"] = shared;
    records["entries"][0]["id"] = record_id(9);
    EXPECT_TRUE(valid(records)) << "a daily log may carry a session's id";
    records["entries"][0]["id"] = shared;
    EXPECT_FALSE(valid(records)) << "an entry and a daily log share one namespace";
  }
  {
    SecretJson records = empty_records();
    records["entries"].push_back(weight_entry(record_id(3), kNow));
    records["entries"].push_back(weight_entry(record_id(3), kNow));
    EXPECT_FALSE(valid(records));
    // Upper-case and lower-case forms of the same digits count as different ids, though
    // valid_record_id accepts both forms.
    records["entries"][1]["id"] = "00000000-0000-4000-A000-00000000000B";
    records["entries"][0]["id"] = "00000000-0000-4000-a000-00000000000b";
    EXPECT_TRUE(valid(records)) << "ids compare as exact text";
  }
}

// A linked entry must name a session in the list its mode selects, with a link kind equal to the
// mode. Its time must lie within that session, inclusive at both ends, and a recording session
// stays open up to now. The link object holds exactly kind and id.
TEST(TrackerRecords, EntryLinks) {
  const std::uint64_t start = kNow - 10 * kHour;
  // The daily session ends where the fasting one starts, so both are valid together and the
  // recording fasting session is last.
  const std::uint64_t end = kNow - 5 * kHour;
  const std::string daily = record_id(1);
  const std::string fasting = record_id(2);
  SecretJson base = empty_records();
  base["dailySessions"].push_back(daily_session(daily, start, end));
  base["fastingSessions"].push_back(fasting_session(fasting, end, 0));

  struct Case {
    const char* name;
    SecretJson entry;
    bool accepted;
  };
  SecretJson other_kind = weight_entry(record_id(3), start, "daily-window", daily);
  other_kind["session"]["kind"] = "fasting-session";
  SecretJson extra_key = weight_entry(record_id(3), start, "daily-window", daily);
  extra_key["session"]["startedAtMs"] = start;
  const Case cases[] = {
      {"at the start", weight_entry(record_id(3), start, "daily-window", daily), true},
      {"at the end", weight_entry(record_id(3), end, "daily-window", daily), true},
      {"before the start", weight_entry(record_id(3), start - 1, "daily-window", daily), false},
      {"after the end", weight_entry(record_id(3), end + 1, "daily-window", daily), false},
      {"recording, now", weight_entry(record_id(3), kNow, "fasting-session", fasting), true},
      {"recording, before it", weight_entry(record_id(3), end - 1, "fasting-session", fasting), false},
      {"daily mode, fasting id", weight_entry(record_id(3), end, "daily-window", fasting), false},
      {"fasting mode, daily id", weight_entry(record_id(3), end, "fasting-session", daily), false},
      {"no such session", weight_entry(record_id(3), end, "daily-window", record_id(4)), false},
      {"link kind differs from mode", other_kind, false},
      {"link with an extra key", extra_key, false},
  };
  // Each case is added to a fresh copy of the base, so cases do not affect each other.
  for (const auto& c : cases) {
    SecretJson records = base;
    records["entries"].push_back(c.entry);
    EXPECT_EQ(valid(records), c.accepted) << c.name;
  }
}

// Limits: at most 1000 sessions summed over both lists. In version 3, at most 10000 entries and
// daily logs together; in version 2, at most 10000 entries.
TEST(TrackerRecords, SizeLimits) {
  // Back-to-back hour-long sessions, alternating between the lists.
  const auto with_sessions = [](unsigned count) {
    SecretJson records = empty_records();
    // Starting 2000 hours back leaves room for 1001 hour-long sessions before kNow, so only the
    // count can make the document fail.
    const std::uint64_t first = kNow - 2'000 * kHour;
    for (unsigned i = 0; i < count; ++i) {
      const std::uint64_t start = first + i * kHour;
      // Even indices go to the daily list and odd ones to the fasting list, so 1000 sessions split
      // 500 and 500 and the limit applies to their sum.
      if (i % 2 == 0) {
        records["dailySessions"].push_back(daily_session(record_id(i), start, start + kHour));
      } else {
        records["fastingSessions"].push_back(fasting_session(record_id(i), start, start + kHour));
      }
    }
    return records;
  };
  EXPECT_TRUE(valid(with_sessions(1000)));
  EXPECT_FALSE(valid(with_sessions(1001)));

  // Entries and daily logs share one limit in version 3; entries alone have it in version 2.
  const auto with_entries_and_logs = [](unsigned entries, unsigned logs) {
    SecretJson records = empty_records();
    // Each entry is 1 ms earlier than the one before, so every time stays at or before kNow. Entry
    // ids 0 to entries - 1 leave the following numbers free for log ids.
    for (unsigned i = 0; i < entries; ++i) records["entries"].push_back(weight_entry(record_id(i), kNow - i));
    for (unsigned i = 0; i < logs; ++i) {
      // Log dates step back one calendar day at a time from 1 May 2024, so even 4001 logs have
      // distinct past dates and only the count can fail.
      const auto day = std::chrono::year_month_day{std::chrono::sys_days{std::chrono::year{2024} / 5 / 1} -
                                                   std::chrono::days{i}};
      char date[16];
      // Writes YYYY-MM-DD; the year, month and day are converted to plain integers to match the
      // snprintf format.
      std::snprintf(date, sizeof date, "%04d-%02u-%02u", int(day.year()), unsigned(day.month()), unsigned(day.day()));
      records["dailyLogs"].push_back(daily_log(record_id(entries + i), date));
    }
    return records;
  };
  // 6000 entries plus 4000 logs reach the shared limit of 10000 exactly; one more log goes past
  // it.
  EXPECT_TRUE(valid(with_entries_and_logs(6000, 4000)));
  EXPECT_FALSE(valid(with_entries_and_logs(6000, 4001)));
  EXPECT_TRUE(valid(with_entries_and_logs(10000, 0)));

  // 10001 entries turned into a version-2 document by removing dailyLogs and setting the version
  // to 2.
  SecretJson version2 = with_entries_and_logs(10001, 0);
  version2.erase("dailyLogs");
  version2["schemaVersion"] = 2u;
  EXPECT_FALSE(validate_tracker_records(version2, kNow, 2));
  // Removing the last entry brings the count to exactly 10000, which passes.
  version2["entries"].erase(version2["entries"].size() - 1);
  EXPECT_TRUE(validate_tracker_records(version2, kNow, 2));
}

// A log's date must be a real calendar date that is not after today in the log's own zone. At
// kNow, 12:00 UTC on 1 May, it is already 2 May in Kiritimati, 01:00 on 1 May in Pago Pago, and
// exactly midnight on 1 May at twelve hours behind. At least one of weight and followedPlan must
// be non-null. The document holds exactly five keys, with followedPlan a boolean and weight an
// object of only value and unit.
TEST(TrackerRecords, DailyLogs) {
  struct Case {
    const char* name;
    SecretJson log;
    bool accepted;
  };
  SecretJson both_null = daily_log(record_id(1), "2024-05-01");
  both_null["followedPlan"] = nullptr;
  SecretJson weight_only = both_null;
  weight_only["weight"] = parse_secret(R"({"value":80,"unit":"kg"})");
  SecretJson heavy = both_null;
  // 2205.5 lb is over the 2205 lb ceiling that entry weights also have.
  heavy["weight"] = parse_secret(R"({"value":2205.5,"unit":"lb"})");
  SecretJson weight_extra_key = both_null;
  weight_extra_key["weight"] = parse_secret(R"({"value":80,"unit":"kg","note":1})");
  SecretJson not_a_boolean = daily_log(record_id(1), "2024-05-01");
  not_a_boolean["followedPlan"] = 1u;
  SecretJson with_version = daily_log(record_id(1), "2024-05-01");
  with_version["schemaVersion"] = 1u;
  SecretJson date_number = daily_log(record_id(1), "2024-05-01");
  date_number["date"] = 20240501u;
  const Case cases[] = {
      {"today", daily_log(record_id(1), "2024-05-01"), true},
      {"tomorrow", daily_log(record_id(1), "2024-05-02"), false},
      {"tomorrow in UTC, today fourteen hours ahead", daily_log(record_id(1), "2024-05-02", "Pacific/Kiritimati"), true},
      {"the day after that", daily_log(record_id(1), "2024-05-03", "Pacific/Kiritimati"), false},
      {"today eleven hours behind UTC", daily_log(record_id(1), "2024-04-30", "Pacific/Pago_Pago"), true},
      {"today twelve hours behind, from midnight", daily_log(record_id(1), "2024-05-01", "Etc/GMT+12"), true},
      {"29 February of a leap year", daily_log(record_id(1), "2024-02-29"), true},
      {"29 February of another year", daily_log(record_id(1), "2023-02-29"), false},
      {"unknown zone", daily_log(record_id(1), "2024-05-01", "Mars/Olympus"), false},
      {"both null", both_null, false},
      {"weight only", weight_only, true},
      {"weight too heavy", heavy, false},
      {"weight with another key", weight_extra_key, false},
      {"followedPlan not a boolean", not_a_boolean, false},
      {"extra key", with_version, false},
      {"date as a number", date_number, false},
  };
  for (const auto& c : cases) {
    SecretJson records = empty_records();
    records["dailyLogs"].push_back(c.log);
    EXPECT_EQ(valid(records), c.accepted) << c.name;
  }
}

// Logs on different dates pass whatever their zones, but the same date string in two logs is
// refused even when the zones differ.
TEST(TrackerRecords, TwoDailyLogsOfOneDateAreRefusedWhateverTheirZones) {
  SecretJson records = empty_records();
  records["dailyLogs"].push_back(daily_log(record_id(1), "2024-04-30", "UTC"));
  records["dailyLogs"].push_back(daily_log(record_id(2), "2024-04-29", "Asia/Tokyo"));
  EXPECT_TRUE(valid(records));
  records["dailyLogs"][1]["date"] = "2024-04-30";
  EXPECT_FALSE(valid(records));
}

// The fasting session is stored before the daily one, though the daily one starts earlier. Any
// sorting or other change made while checking order would therefore show in the comparison.
TEST(TrackerRecords, ValidationLeavesTheDocumentAsItWas) {
  SecretJson records = empty_records();
  records["fastingSessions"].push_back(fasting_session(record_id(2), kNow - 2 * kHour, 0));
  records["dailySessions"].push_back(daily_session(record_id(1), kNow - 3 * kHour, kNow - 2 * kHour));
  records["entries"].push_back(note_entry(record_id(3), kNow - kDayMs, "after the walk"));
  const SecretJson before = records;
  EXPECT_TRUE(valid(records));
  EXPECT_EQ(records, before);
}

}  // namespace
}  // namespace nimbrel::logging
