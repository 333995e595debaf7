/*
 * Tests the clock-state validation: validate_clock_state against a clock reading,
 * check_clock_state, clock_state_text, is_clock_time, read_schedule and schedule_rules_hold. Most
 * tests build a valid document from the clock_documents helpers, apply one named change to a fresh
 * copy, and compare the validator's answer with the expected one. A failure message carries the
 * case name and the dumped document. The cases cover preference values, the object and array
 * forms, session timing and ordering, ids, the session count, the document size, and the instant
 * from which a document becomes valid.
 */
#include "validation/clock_state.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>

#include "validation/clock_documents.hpp"
#include "validation/clock_readers.hpp"
#include "validation/clock_rules.hpp"

namespace nimbrel::validation {
namespace {

using common::Json;
using testing::clock_document;
using testing::parse;
using testing::session;
using testing::uuid_for;

// Default clock reading in milliseconds; session times in the session tests are built below it.
constexpr std::uint64_t kNow = 1'800'000'000'000;

// The name labels failures, change edits a fresh document, valid is the expected answer, and now
// is the clock reading, kNow unless a case gives its own.
struct Case {
  const char* name;
  std::function<void(Json&)> change;
  bool valid;
  std::uint64_t now = kNow;
};

// These return references, so a case edits the document in place.
Json& prefs(Json& d) { return d["preferences"]; }
Json& sound(Json& d) { return d["preferences"]["sound"]; }
Json& first_session(Json& d) { return d["sessions"][0]; }

// Each case starts from a new document from start(), so no change carries into the next case.
void run_cases(const std::vector<Case>& cases, const std::function<Json()>& start) {
  for (const auto& c : cases) {
    Json document = start();
    c.change(document);
    EXPECT_EQ(validate_clock_state(document, c.now), c.valid) << c.name << ": " << document.dump();
  }
}

TEST(ValidateClockState, PreferenceRules) {
  // Nullable values may be null, but their keys must be present. Zone names may be links such as
  // "US/Eastern" or "UTC", but lower case, "localtime" and 101 bytes are refused. Times must be
  // exact and start must differ from end. Volume must be a number from 0 to 1, with -0.0 accepted.
  // Tones and enums come from fixed sets, rememberSettings must be true, and unknown keys and
  // other schema versions are refused.
  const std::vector<Case> cases = {
      {"valid as built", [](Json&) {}, true},
      {"no schedule chosen", [](Json& d) { prefs(d)["schedule"] = nullptr; }, true},
      {"schedule key missing", [](Json& d) { prefs(d).erase("schedule"); }, false},
      {"no quiet hours", [](Json& d) { sound(d)["quietHours"] = nullptr; }, true},
      {"no last zone", [](Json& d) { prefs(d)["lastKnownTimeZone"] = nullptr; }, true},
      {"zone link", [](Json& d) { prefs(d)["lastKnownTimeZone"] = "US/Eastern"; }, true},
      {"UTC", [](Json& d) { prefs(d)["lastKnownTimeZone"] = "UTC"; }, true},
      {"zone in lower case", [](Json& d) { prefs(d)["lastKnownTimeZone"] = "europe/berlin"; }, false},
      {"zone localtime", [](Json& d) { prefs(d)["lastKnownTimeZone"] = "localtime"; }, false},
      {"zone of 101 bytes", [](Json& d) { prefs(d)["lastKnownTimeZone"] = std::string(101, 'A'); }, false},
      {"equal start and end", [](Json& d) { prefs(d)["schedule"]["eatingEnd"] = "10:00"; }, false},
      {"start 24:00", [](Json& d) { prefs(d)["schedule"]["eatingStart"] = "24:00"; }, false},
      {"midnight start", [](Json& d) { prefs(d)["schedule"]["eatingStart"] = "00:00"; }, true},
      {"other policy", [](Json& d) { prefs(d)["schedule"]["timeZonePolicy"] = "fixed"; }, false},
      {"schedule disabled", [](Json& d) { prefs(d)["schedule"]["enabled"] = false; }, true},
      {"schedule version 2", [](Json& d) { prefs(d)["schedule"]["schemaVersion"] = 2u; }, false},
      {"equal quiet hours", [](Json& d) { sound(d)["quietHours"]["end"] = "22:00"; }, false},
      {"quiet end 7:00", [](Json& d) { sound(d)["quietHours"]["end"] = "7:00"; }, false},
      {"12-hour", [](Json& d) { prefs(d)["display"]["timeFormat"] = "12-hour"; }, true},
      {"unknown time format", [](Json& d) { prefs(d)["display"]["timeFormat"] = "12h"; }, false},
      {"light theme", [](Json& d) { prefs(d)["display"]["theme"] = "light"; }, true},
      {"unknown theme", [](Json& d) { prefs(d)["display"]["theme"] = "blue"; }, false},
      {"volume 0", [](Json& d) { sound(d)["volume"] = 0u; }, true},
      {"volume 1", [](Json& d) { sound(d)["volume"] = 1u; }, true},
      {"volume -0.0", [](Json& d) { sound(d)["volume"] = -0.0; }, true},
      {"volume 1.0000001", [](Json& d) { sound(d)["volume"] = 1.0000001; }, false},
      {"volume below 0", [](Json& d) { sound(d)["volume"] = -0.001; }, false},
      {"volume as text", [](Json& d) { sound(d)["volume"] = "0.5"; }, false},
      {"unknown tone", [](Json& d) { sound(d)["fastingStartTone"] = "siren"; }, false},
      {"gentle-rise", [](Json& d) { sound(d)["eatingStartTone"] = "gentle-rise"; }, true},
      {"settings not remembered", [](Json& d) { prefs(d)["storage"]["rememberSettings"] = false; }, false},
      {"history off, no sessions", [](Json& d) { prefs(d)["storage"]["historyEnabled"] = false; }, true},
      {"unknown key in sound", [](Json& d) { sound(d)["pitch"] = 1u; }, false},
      {"unknown key at top", [](Json& d) { d["extra"] = nullptr; }, false},
      {"nullable key null where not nullable", [](Json& d) { prefs(d)["display"] = nullptr; }, false},
      {"preferences version 2", [](Json& d) { prefs(d)["schemaVersion"] = 2u; }, false},
  };
  run_cases(cases, [] { return clock_document(); });
}

TEST(ValidateClockState, IntegerAndArrayForms) {
  // Version values must be the integer 1 itself; 1.0, "1" and -0 are refused. The whole document
  // and each nested object also have a positional array form with a fixed length, such as a
  // schedule [version, start, end, policy, enabled]; one element too few or too many is refused.
  const std::vector<Case> cases = {
      {"version 1.0", [](Json& d) { d["schemaVersion"] = 1.0; }, false},
      {"version \"1\"", [](Json& d) { d["schemaVersion"] = "1"; }, false},
      {"version 256", [](Json& d) { d["schemaVersion"] = 256u; }, false},
      {"version 2", [](Json& d) { d["schemaVersion"] = 2u; }, false},
      {"version -0", [](Json& d) { d["schemaVersion"] = parse("-0"); }, false},
      {"document as array",
       [](Json& d) {
         // The right side reads the old preferences before the assignment replaces the whole
         // document.
         d = Json::array({1u, d["preferences"], Json::array()});
       },
       true},
      {"array without sessions",
       [](Json& d) {
         d = Json::array({1u, d["preferences"]});
       },
       false},
      {"array with a fourth element",
       [](Json& d) {
         d = Json::array({1u, d["preferences"], Json::array(), nullptr});
       },
       false},
      {"display as array", [](Json& d) { prefs(d)["display"] = parse(R"(["system","dark"])"); }, true},
      {"schedule as array",
       [](Json& d) { prefs(d)["schedule"] = parse(R"([1,"08:00","16:00","follow-device",false])"); }, true},
      {"schedule array of 4", [](Json& d) { prefs(d)["schedule"] = parse(R"([1,"08:00","16:00","follow-device"])"); },
       false},
      {"sound as array", [](Json& d) { sound(d) = parse(R"([false,1,"soft-bell","soft-bell",null])"); }, true},
      {"storage as array", [](Json& d) { prefs(d)["storage"] = parse("[true,false]"); }, true},
      {"preferences as a string", [](Json& d) { d["preferences"] = "{}"; }, false},
      {"sessions as object", [](Json& d) { d["sessions"] = Json::object(); }, false},
  };
  run_cases(cases, [] { return clock_document(); });
}

TEST(ValidateClockState, SessionRules) {
  // 100'000 ms before kNow, so every session built from t up to t + 20 lies before the default
  // clock.
  const std::uint64_t t = kNow - 100'000;
  const std::vector<Case> cases = {
      {"ended", [&](Json& d) { d["sessions"] = {session(uuid_for(1), t, t + 1)}; }, true},
      {"ended at its start", [&](Json& d) { d["sessions"] = {session(uuid_for(1), t, t)}; }, false},
      {"ended without end",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d).erase("endedAtMs");
       },
       false},
      {"ended with null end",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d)["endedAtMs"] = nullptr;
       },
       false},
      {"end as 1.0e",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         // The same instant written as a floating-point number is refused; only the integer form
         // counts.
         first_session(d)["endedAtMs"] = static_cast<double>(t + 1);
       },
       false},
      {"recording without end key", [&](Json& d) { d["sessions"] = {session(uuid_for(1), t, 0)}; }, true},
      {"recording with null end",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, 0)};
         first_session(d)["endedAtMs"] = nullptr;
       },
       false},
      {"recording as array of 6",
       [&](Json& d) {
         // A session array is [version, id, start, zone, snapshot, status] with an optional
         // seventh element for the end; a recording session may have a null seventh element,
         // unlike the object form.
         d["sessions"] = parse(R"([[1,")" + uuid_for(1) + R"(",)" + std::to_string(t) +
                               R"(,"UTC",[1,"08:00","16:00","follow-device",true],"recording"]])");
       },
       true},
      {"recording as array of 7, null end",
       [&](Json& d) {
         d["sessions"] = parse(R"([[1,")" + uuid_for(1) + R"(",)" + std::to_string(t) +
                               R"(,"UTC",[1,"08:00","16:00","follow-device",true],"recording",null]])");
       },
       true},
      {"session array of 5",
       [&](Json& d) {
         d["sessions"] = parse(R"([[1,")" + uuid_for(1) + R"(",)" + std::to_string(t) +
                               R"(,"UTC",[1,"08:00","16:00","follow-device",true]]])");
       },
       false},
      {"unknown status",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d)["status"] = "paused";
       },
       false},
      {"unknown key in a session",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d)["note"] = "";
       },
       false},
      {"touching sessions",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 10), session(uuid_for(2), t + 10, t + 20)};
       },
       true},
      {"overlap by 1 ms",
       [&](Json& d) {
         // Touching at t + 10 is allowed, but a second start at t + 9 overlaps the first session.
         d["sessions"] = {session(uuid_for(1), t, t + 10), session(uuid_for(2), t + 9, t + 20)};
       },
       false},
      {"any stored order",
       [&](Json& d) {
         // Sessions are compared by time, not by position in the array.
         d["sessions"] = {session(uuid_for(2), t + 10, t + 20), session(uuid_for(1), t, t + 10)};
       },
       true},
      {"recording last in array, not latest",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t + 10, t + 20), session(uuid_for(2), t, 0)};
       },
       false},
      {"recording first in array, latest",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(2), t + 20, 0), session(uuid_for(1), t, t + 10)};
       },
       true},
      {"equal starts: the later listed counts later",
       [&](Json& d) {
         // With equal starts, the recording session listed first counts as earlier than the ended
         // one, so it is not the latest and the document is refused.
         d["sessions"] = {session(uuid_for(2), t, 0), session(uuid_for(1), t, t + 10)};
       },
       false},
      {"two recording",
       [&](Json& d) {
         // At most one session may be recording.
         d["sessions"] = {session(uuid_for(1), t, 0), session(uuid_for(2), t + 1, 0)};
       },
       false},
      {"started at now", [&](Json& d) { d["sessions"] = {session(uuid_for(1), kNow, 0)}; }, true},
      {"started after now", [&](Json& d) { d["sessions"] = {session(uuid_for(1), kNow + 1, 0)}; }, false},
      {"ended at now", [&](Json& d) { d["sessions"] = {session(uuid_for(1), t, kNow)}; }, true},
      {"ended after now", [&](Json& d) { d["sessions"] = {session(uuid_for(1), t, kNow + 1)}; }, false},
      {"started in 2100", [&](Json& d) { d["sessions"] = {session(uuid_for(1), kInstantLimitMs, 0)}; }, false,
       std::numeric_limits<std::uint64_t>::max()},
      {"ended in 2100", [&](Json& d) { d["sessions"] = {session(uuid_for(1), t, kInstantLimitMs)}; }, false,
       std::numeric_limits<std::uint64_t>::max()},
      {"ended just before 2100", [&](Json& d) { d["sessions"] = {session(uuid_for(1), t, kInstantLimitMs - 1)}; }, true,
       std::numeric_limits<std::uint64_t>::max()},
      {"clock before 1970, no sessions", [](Json&) {}, true, 0},
      {"clock before 1970, a session", [&](Json& d) { d["sessions"] = {session(uuid_for(1), 1, 2)}; }, false, 0},
      {"start not an integer",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, 0)};
         // A negative start is refused.
         first_session(d)["startedAtMs"] = -1;
       },
       false},
      {"start beyond u64",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, 0)};
         // One more than the largest 64-bit unsigned value, which cannot be kept as an unsigned
         // integer.
         first_session(d)["startedAtMs"] = parse("18446744073709551616");
       },
       false},
      {"history off with sessions",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         // With history disabled the sessions list must be empty.
         prefs(d)["storage"]["historyEnabled"] = false;
       },
       false},
      {"zone in a session in lower case",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d)["timeZone"] = "utc";
       },
       false},
      {"snapshot with equal times",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d)["scheduleSnapshot"]["eatingEnd"] = "10:00";
       },
       false},
      {"snapshot null",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d)["scheduleSnapshot"] = nullptr;
       },
       false},
      {"session version 2",
       [&](Json& d) {
         d["sessions"] = {session(uuid_for(1), t, t + 1)};
         first_session(d)["schemaVersion"] = 2u;
       },
       false},
  };
  run_cases(cases, [] { return clock_document(); });
}

TEST(ValidateClockState, SessionIds) {
  const std::uint64_t t = kNow - 100'000;
  const std::string lower = "6f1c2a3b-4d5e-4f60-8a7b-9c0d1e2f3a4b";
  const std::string upper = "6F1C2A3B-4D5E-4F60-8A7B-9C0D1E2F3A4B";
  struct IdCase {
    std::string first;
    std::string second;
    bool valid;
  };
  // Ids may be written in either case, without dashes, in braces or with a URN prefix, and the
  // all-zero id passes because no version digit is required. Duplicates are found by comparing
  // text, so lower and upper case of one UUID pass while identical text fails. Text one character
  // short is refused.
  const IdCase cases[] = {
      {lower, uuid_for(2), true},
      {upper, uuid_for(2), true},
      {"6f1c2a3b4d5e4f608a7b9c0d1e2f3a4b", uuid_for(2), true},
      {"{" + lower + "}", uuid_for(2), true},
      {"URN:uuid:" + lower, uuid_for(2), true},
      {"00000000-0000-0000-0000-000000000000", uuid_for(2), true},  // no version required
      {lower, upper, true},                                         // two ways to write one UUID are two ids
      {lower, lower, false},
      {"not-a-uuid", uuid_for(2), false},
      {lower.substr(0, 35), uuid_for(2), false},
  };
  for (const auto& c : cases) {
    // The two sessions touch and lie before kNow, so only the ids decide the result.
    Json document = clock_document({session(c.first, t, t + 10), session(c.second, t + 10, t + 20)});
    EXPECT_EQ(validate_clock_state(document, kNow), c.valid) << c.first << " / " << c.second;
  }
}

TEST(ValidateClockState, AtMostAThousandSessions) {
  Json sessions = Json::array();
  // Each session lasts 5 ms and starts 10 ms after the previous one; the last, i = 1000, runs from
  // 1'010'000 to 1'010'005. None overlap and all lie before kNow, so only the count can fail.
  for (unsigned i = 0; i < 1001; ++i)
    sessions.push_back(session(uuid_for(i), 1'000'000 + 10 * i, 1'000'000 + 10 * i + 5));
  Json document = clock_document(sessions);
  EXPECT_FALSE(validate_clock_state(document, kNow));
  // Removing the last element leaves exactly 1000 sessions, the largest count accepted.
  document["sessions"].erase(1000);
  EXPECT_TRUE(validate_clock_state(document, kNow));
}

TEST(ValidateClockState, RefusesAnOversizedValueBeforeReadingIt) {
  Json document = clock_document();
  document["preferences"]["lastKnownTimeZone"] = std::string(kMaxClockDocumentBytes, 'x');
  // The compact text already exceeds the limit through the zone string alone.
  EXPECT_GT(clock_state_text(document)->size(), kMaxClockDocumentBytes);
  EXPECT_FALSE(validate_clock_state(document, kNow));
}

// The only rules that read the clock refuse instants after it: a document is valid from its
// latest start or end on, and at every later reading.
TEST(CheckClockState, ValidFromTheLatestInstant) {
  const std::uint64_t t = 1'700'000'000'000;
  struct TimeCase {
    const char* name;
    Json sessions;
    std::uint64_t valid_from;
  };
  // valid_from is the largest start or end over all sessions, or 0 with none. The "latest written
  // first" case expects t + 40 from the first element, so it is a maximum and not the last
  // element.
  const TimeCase cases[] = {
      {"no sessions", Json::array(), 0},
      {"one ended", {session(uuid_for(1), t, t + 10)}, t + 10},
      {"ended, then recording", {session(uuid_for(1), t, t + 10), session(uuid_for(2), t + 20, 0)}, t + 20},
      {"latest written first", {session(uuid_for(2), t + 30, t + 40), session(uuid_for(1), t, t + 10)}, t + 40},
  };
  for (const auto& c : cases) {
    const Json document = clock_document(c.sessions);
    const auto checked = check_clock_state(document);
    ASSERT_TRUE(checked) << c.name;
    EXPECT_EQ(checked->valid_from, c.valid_from) << c.name;
    // The checked result carries the same compact text that clock_state_text produces.
    EXPECT_EQ(checked->text, clock_state_text(document)) << c.name;
    // Skipped at 0, where valid_from - 1 would wrap to the largest unsigned value.
    if (c.valid_from > 0) {
      EXPECT_FALSE(validate_clock_state(document, c.valid_from - 1)) << c.name;
    }
    EXPECT_TRUE(validate_clock_state(document, c.valid_from)) << c.name;
    // Any later reading, up to kInstantLimitMs, stays valid.
    EXPECT_TRUE(validate_clock_state(document, kInstantLimitMs)) << c.name;
  }
  // A rule broken at every reading leaves nothing to check against the clock.
  EXPECT_FALSE(check_clock_state(clock_document({session(uuid_for(1), t + 10, t)})));
}

TEST(ClockStateText, IsCompactWithKeysInAscendingOrder) {
  // Whitespace is dropped, object keys are sorted at every level, array order is kept, and 2.5
  // stays a decimal number.
  const Json document = parse(R"({ "b": [1, 2.5, "x"], "a": {"d": null, "c": true} })");
  EXPECT_EQ(clock_state_text(document), R"({"a":{"c":true,"d":null},"b":[1,2.5,"x"]})");
}

TEST(ClockTime, ExactFiveByteForm) {
  // Exactly five bytes: a two-digit hour from 00 to 23, a colon, and two-digit minutes from 00 to
  // 59, with no padding or single digits.
  const std::pair<const char*, bool> cases[] = {
      {"00:00", true}, {"23:59", true},   {"09:05", true},   {"24:00", false}, {"23:60", false}, {"9:00", false},
      {"09:0", false}, {" 09:00", false}, {"09:00 ", false}, {"09-00", false}, {"0a:00", false}, {"", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(is_clock_time(text), valid) << text;
}

TEST(ReadSchedule, StrictShape) {
  const std::pair<const char*, bool> cases[] = {
      {R"({"schemaVersion":1,"eatingStart":"08:00","eatingEnd":"16:00","timeZonePolicy":"follow-device","enabled":true})",
       true},
      {R"([1,"08:00","16:00","follow-device",true])", true},
      {R"({"schemaVersion":1,"eatingStart":"08:00","eatingEnd":"16:00","timeZonePolicy":"follow-device"})", false},
      {R"({"schemaVersion":1,"eatingStart":"08:00","eatingEnd":"16:00","timeZonePolicy":"follow-device","enabled":true,"x":1})",
       false},
      {R"({"schemaVersion":1,"eatingStart":"08:00","eatingEnd":"16:00","timeZonePolicy":"follow-device","enabled":null})",
       false},
      {R"([1,"08:00","16:00","follow-device",true,true])", false},
      {"null", false},
      {"\"08:00\"", false},
  };
  // A schedule reads only as an object with exactly its five keys, or as an array of exactly five
  // elements; a missing or extra key, a null enabled, one element too many, null and plain text
  // are refused.
  for (const auto& [text, readable] : cases) EXPECT_EQ(read_schedule(parse(text)).has_value(), readable) << text;
  // Reading establishes the shape only; the rules are separate.
  const auto equal_times = read_schedule(parse(R"([1,"08:00","08:00","follow-device",true])"));
  ASSERT_TRUE(equal_times.has_value());
  // Equal start and end times read fine but fail the rules.
  EXPECT_FALSE(schedule_rules_hold(*equal_times));
}

}  // namespace
}  // namespace nimbrel::validation
