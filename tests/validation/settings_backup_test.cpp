/*
 * Tests for validate_settings_backup. Each check starts from a backup built out of the valid
 * preferences and optionally changes one part of it. The document is written as two-space indented
 * text and checked against a clock fixed at a chosen instant. Further tests cover the byte limit,
 * text that is not exactly one JSON value, and repeated keys.
 */
#include "validation/settings_backup.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "validation/clock_documents.hpp"
#include "validation/clock_rules.hpp"

namespace nimbrel::validation {
namespace {

using common::Json;
using testing::parse;
using testing::session;
using testing::uuid_for;

// Serves both as the backup's createdAtMs and as the default clock reading, so a backup made "now"
// passes, while a clock reading one millisecond earlier makes it fail.
constexpr std::uint64_t kCreated = 1'800'000'000'000;

// The preferences lose schemaVersion and storage, leaving the four settings members. The cases
// show that adding a fifth member or removing one is refused.
Json backup(const char* kind) {
  Json settings = testing::valid_preferences();
  settings.erase("schemaVersion");
  settings.erase("storage");
  Json value = {{"format", "nimbrel-backup"},
                {"schemaVersion", 1u},
                {"createdAtMs", kCreated},
                {"settings", settings},
                {"kind", kind}};
  // Only the history kind carries sessions. A settings backup with sessions, even an empty list or
  // null, is refused, and a history backup without them is refused too.
  if (std::string(kind) == "settings-and-history") value["sessions"] = Json::array();
  return value;
}

// The page writes backups indented by two spaces.
std::string text_of(const Json& value) { return value.dump(2); }

// A fixed clock makes the rule that creation and session ends may not lie after "now" repeatable.
std::function<std::uint64_t()> clock_at(std::uint64_t now) {
  return [now] { return now; };
}

TEST(ValidateSettingsBackup, Rules) {
  struct Case {
    const char* name;
    const char* kind;
    std::function<void(Json&)> change;
    bool valid;
    // Defaults to kCreated, so only cases that test the clock set their own instant.
    std::uint64_t now = kCreated;
  };
  // One second before creation, so sessions built from t can end no later than createdAtMs.
  const std::uint64_t t = kCreated - 1000;
  const std::vector<Case> cases = {
      {"settings", "settings", [](Json&) {}, true},
      {"settings with history", "settings-and-history", [](Json&) {}, true},
      {"created a millisecond ahead", "settings", [](Json&) {}, false, kCreated - 1},
      {"created at the last instant before 2100", "settings", [](Json& b) { b["createdAtMs"] = kInstantLimitMs - 1; },
       true, kInstantLimitMs},
      {"created in 2100", "settings", [](Json& b) { b["createdAtMs"] = kInstantLimitMs; }, false, kInstantLimitMs + 1},
      {"created negative", "settings", [](Json& b) { b["createdAtMs"] = -1; }, false},
      {"created as a float", "settings", [](Json& b) { b["createdAtMs"] = 1.0; }, false},
      {"settings with an empty sessions list", "settings", [](Json& b) { b["sessions"] = Json::array(); }, false},
      {"settings with null sessions", "settings", [](Json& b) { b["sessions"] = nullptr; }, false},
      {"history without sessions", "settings-and-history", [](Json& b) { b.erase("sessions"); }, false},
      {"history with sessions", "settings-and-history",
       [&](Json& b) {
         // The second session starts exactly where the first ends and ends exactly at kCreated.
         // Both touching boundaries are accepted.
         b["sessions"] = {session(uuid_for(1), t, t + 10), session(uuid_for(2), t + 10, kCreated)};
       },
       true},
      {"a recording session", "settings-and-history", [&](Json& b) { b["sessions"] = {session(uuid_for(1), t, 0)}; },
       false},
      {"ended after the backup was made", "settings-and-history",
       [&](Json& b) { b["sessions"] = {session(uuid_for(1), t, kCreated + 1)}; }, false, kCreated + 10'000},
      {"overlapping sessions", "settings-and-history",
       [&](Json& b) {
         // The second session starts at t + 9, one millisecond before the first ends at t + 10,
         // which counts as an overlap.
         b["sessions"] = {session(uuid_for(1), t, t + 10), session(uuid_for(2), t + 9, t + 20)};
       },
       false},
      {"unknown kind", "settings", [](Json& b) { b["kind"] = "history"; }, false},
      {"wrong format", "settings", [](Json& b) { b["format"] = "nimbrel"; }, false},
      {"version 1.0", "settings", [](Json& b) { b["schemaVersion"] = 1.0; }, false},
      {"version \"1\"", "settings", [](Json& b) { b["schemaVersion"] = "1"; }, false},
      {"a storage key", "settings",
       [](Json& b) { b["storage"] = parse(R"({"rememberSettings":true,"historyEnabled":false})"); }, false},
      {"a fifth setting", "settings",
       [](Json& b) {
         // Storage placed inside settings becomes a fifth settings member rather than a top-level
         // key.
         b["settings"]["storage"] = Json::array({true, false});
       },
       false},
      {"three settings", "settings", [](Json& b) { b["settings"].erase("display"); }, false},
      {"settings as an array", "settings",
       [](Json& b) {
         // Copied by value because the next line overwrites b["settings"] while still reading from
         // it.
         const Json s = b["settings"];
         b["settings"] = Json::array({s["schedule"], s["lastKnownTimeZone"], s["display"], s["sound"]});
       },
       false},
      {"no schedule chosen", "settings", [](Json& b) { b["settings"]["schedule"] = nullptr; }, true},
      {"equal quiet hours", "settings",
       [](Json& b) { b["settings"]["sound"]["quietHours"] = parse(R"({"start":"22:00","end":"22:00"})"); }, false},
      {"zone in lower case", "settings", [](Json& b) { b["settings"]["lastKnownTimeZone"] = "europe/berlin"; }, false},
      {"not an object", "settings", [](Json& b) { b = Json::array({b}); }, false},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh document, so no change carries over into the next case.
    Json value = backup(c.kind);
    c.change(value);
    EXPECT_EQ(validate_settings_backup(text_of(value), clock_at(c.now)), c.valid) << c.name;
  }
}

TEST(ValidateSettingsBackup, SizeLimitCountsTheWholeText) {
  std::string text = text_of(backup("settings"));
  // The limit counts the whole text, padding included: exactly kMaxBackupBytes passes and one byte
  // more fails.
  text.resize(kMaxBackupBytes, ' ');  // trailing white space is allowed around the value
  EXPECT_TRUE(validate_settings_backup(text, clock_at(kCreated)));
  text.push_back(' ');
  EXPECT_FALSE(validate_settings_backup(text, clock_at(kCreated)));
}

TEST(ValidateSettingsBackup, RefusesTextThatIsNotOneJsonValue) {
  const std::string valid = text_of(backup("settings"));
  // Deep enough to overflow the stack of a recursive writer, were it ever parsed.
  const std::string deep = R"({"format":"nimbrel-backup","schemaVersion":1,"createdAtMs":1,"kind":"settings",)"
                           R"("settings":{"display":1,"schedule":1,"lastKnownTimeZone":1,"sound":)" +
                           std::string(100'000, '[') + std::string(100'000, ']') + "}}";
  // Empty text, a truncated object, a second value, trailing junk and 100,000 nested brackets must
  // all be refused.
  for (const std::string& text : {std::string(), std::string("{"), valid + "{}", valid + " x", deep}) {
    EXPECT_FALSE(validate_settings_backup(text, clock_at(kCreated))) << text.substr(0, 80);
  }
}

TEST(ValidateSettingsBackup, RepeatedKeyKeepsItsLastValue) {
  std::string text = text_of(backup("settings"));
  // Inserted right after the opening brace, this "format" comes before the real one. The later
  // value wins, so the backup stays valid.
  text.insert(1, R"("format":"other",)");
  EXPECT_TRUE(validate_settings_backup(text, clock_at(kCreated)));
}

}  // namespace
}  // namespace nimbrel::validation
