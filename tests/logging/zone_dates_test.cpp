// Zone names, daily-log dates and zone-local dates.
#include <gtest/gtest.h>

#include <string>

#include "logging/record_documents.hpp"
#include "logging/records.hpp"

namespace nimbrel::logging {
namespace {

using common::SecretJson;

using namespace std::chrono;
using testing::kMay1Noon;

// Matching is exact: link names such as Asia/Calcutta and US/Pacific pass, while changed case, a
// leading space, the empty string and tz files such as localtime or posixrules fail.
TEST(ZoneName, ExactIanaNamesOnly) {
  for (const char* name : {"UTC", "Europe/Berlin", "America/Argentina/Buenos_Aires", "Asia/Calcutta", "US/Pacific"}) {
    EXPECT_TRUE(valid_zone_name(SecretJson(name))) << name;
  }
  for (const char* name : {"utc", "europe/berlin", "localtime", "Factory", "posixrules", "", " UTC", "Mars/Olympus"}) {
    EXPECT_FALSE(valid_zone_name(SecretJson(name))) << name;
  }
  // Non-string values fail rather than being converted.
  EXPECT_FALSE(valid_zone_name(SecretJson(nullptr)));
  EXPECT_FALSE(valid_zone_name(SecretJson(0u)));
  // A 14-byte prefix plus 87 bytes gives 101 bytes, which fails.
  EXPECT_FALSE(valid_zone_name(SecretJson("Europe/Berlin/" + std::string(87, 'x')))) << "101 bytes";
}

TEST(LogDate, StrictForm) {
  // Only zero-padded YYYY-MM-DD from 1970-01-01 to 2099-12-31 parses, with leap days checked: 2024
  // and 2000 have 29 February, while 2023 and 2100 do not.
  EXPECT_EQ(parse_log_date("2024-02-29"), year{2024} / 2 / 29);
  EXPECT_EQ(parse_log_date("1970-01-01"), year{1970} / 1 / 1);
  EXPECT_EQ(parse_log_date("2099-12-31"), year{2099} / 12 / 31);
  EXPECT_EQ(parse_log_date("2000-02-29"), year{2000} / 2 / 29);
  for (const char* text : {"2023-02-29", "2100-02-29", "1969-12-31", "2100-01-01", "2024-13-01", "2024-00-10",
                           "2024-04-31", "2024-04-00", "2024-4-01", "2024-04-1", "+202-04-01", "2024-04-01 ",
                           " 2024-04-01", "2024/04/01", "20240401", "2024-04-01T00:00", "", "２０２４-04-01"}) {
    EXPECT_EQ(parse_log_date(text), std::nullopt) << text;
  }
}

TEST(LocalDate, FollowsTheZoneOffsetAtThatInstant) {
  EXPECT_EQ(local_date_at(kMay1Noon, "UTC"), year{2024} / 5 / 1);
  EXPECT_EQ(local_date_at(kMay1Noon, "Pacific/Kiritimati"), year{2024} / 5 / 2);  // UTC+14
  // Etc/GMT+12 is UTC-12 by the POSIX sign rule, so kMay1Noon is exactly local midnight and one
  // millisecond earlier is 30 April.
  EXPECT_EQ(local_date_at(kMay1Noon, "Etc/GMT+12"), year{2024} / 5 / 1);  // UTC-12: midnight
  EXPECT_EQ(local_date_at(kMay1Noon - 1, "Etc/GMT+12"), year{2024} / 4 / 30);
  // 22:30 UTC on 30 March 2024 is 23:30 in Berlin (winter time); a day later, 00:30 (summer time).
  const std::uint64_t march30 = 1'711'837'800'000;
  EXPECT_EQ(local_date_at(march30, "Europe/Berlin"), year{2024} / 3 / 30);
  // Adding a fixed 24 hours skips 31 March locally, because the clocks moved forward that night.
  EXPECT_EQ(local_date_at(march30 + 86'400'000, "Europe/Berlin"), year{2024} / 4 / 1);
  // Milliseconds are dropped: the last millisecond of a UTC day is still that day.
  EXPECT_EQ(local_date_at(1'714'607'999'999, "UTC"), year{2024} / 5 / 1);
  EXPECT_EQ(local_date_at(0, "America/New_York"), year{1969} / 12 / 31);
  EXPECT_EQ(local_date_at(kMay1Noon, "Mars/Olympus"), std::nullopt);
  EXPECT_EQ(local_date_at(kMay1Noon, "localtime"), std::nullopt);
}

}  // namespace
}  // namespace nimbrel::logging
