/*
 * Drives the replace_reminders command against a fake application whose managed State holds the
 * reminder schedule. The fixture registers that State in SetUp. It calls the command either with
 * JSON values through make_call or with raw argument texts through read_arguments, and reads the
 * schedule back under its lock. Tests check that an accepted call answers "null" and stores the
 * list sorted by time with equal instants in sent order. They also check that it records the zone
 * and the fake wall time as the last tick, and that any rule or decoding failure leaves the stored
 * schedule exactly as it was. The last test passes the stored schedule to tick to show when the
 * fired ids are cleared.
 */
#include "reminders/replace_reminders.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fakes/fake_app.hpp"
#include "reminders/state.hpp"
#include "reminders/tick.hpp"
#include "schedule_fixtures.hpp"

namespace nimbrel::reminders {
namespace {

using common::Json;
using Ids = std::vector<std::string>;

// Seven days in milliseconds (7 × 24 × 3600 × 1000): the rules accept an item exactly this far
// ahead and refuse one a millisecond later.
constexpr std::uint64_t kWeekMs = 604'800'000;

class ReplaceReminders : public ::testing::Test {
 protected:
  // The command finds the schedule through the fake's managed states;
  // WithoutStateAnswersTheFrameworkText shows what it answers when none is managed.
  void SetUp() override { fake.states.manage(state); }

  // Every instant in these tests is relative to the fake wall clock, so the future-only and
  // seven-day rules hold whatever value it starts at.
  std::uint64_t now() const { return fake.system.wall_ms; }

  // One item in object form; audible is always true here, unlike in one() below.
  Json item(const std::string& id, std::uint64_t at_ms, const char* kind = "eating-start") const {
    return Json{{"id", id}, {"atMs", at_ms}, {"kind", kind}, {"audible", true}};
  }

  // The default zone is a valid name, so tests aimed at the items do not trip the zone rule.
  desktop::Answer call(const Json& items, const Json& zone = "Europe/Berlin") {
    return replace_reminders(fake.app, testing::make_call("replace_reminders", {{"items", items}, {"zone", zone}}));
  }

  // Arguments as the page's raw JSON texts.
  desktop::Answer call_text(std::vector<std::pair<std::string, std::string>> args) {
    // Decodes the texts as a page call would, so errors carry the "invalid args `…` for command …"
    // prefix. A decoding failure becomes a refusal and never reaches replace_reminders.
    auto read = desktop::read_arguments(testing::args_text(args), "replace_reminders");
    if (!read) return common::fail(desktop::Rejection::refusal(read.error()));
    const desktop::Invoke invoke{"replace_reminders", std::move(*read), "main", nullptr};
    return replace_reminders(fake.app, invoke);
  }

  // Returns a copy taken under the lock, so a snapshot such as `before` does not follow later
  // changes.
  ReminderSchedule schedule() { return **state->schedule.lock(); }

  // A schedule that a refused call must leave exactly as it is.
  void store_previous_list() {
    // Stores one item a minute ahead. fired and last_tick_ms are then set by hand, so a refused
    // call that touched either would show in the comparison.
    ASSERT_TRUE(call(Json::array({item("kept", now() + 60'000)})).ok());
    auto locked = state->schedule.lock();
    (*locked)->fired = {"earlier"};
    (*locked)->last_tick_ms = now() - 400;
  }

  testing::FakeApp fake;
  std::shared_ptr<State> state = std::make_shared<State>();
};

void expect_null(const desktop::Answer& answer) {
  ASSERT_TRUE(answer.ok()) << answer.error();
  EXPECT_EQ(answer->text, "null");
}

void expect_error(const desktop::Answer& answer, const std::string& code) {
  ASSERT_FALSE(answer.ok());
  EXPECT_EQ(answer.error(), code);
}

// Builds a JSON array by calling make with each index from 0 to count - 1.
Json items_of(std::size_t count, const std::function<Json(std::size_t)>& make) {
  Json items = Json::array();
  for (std::size_t i = 0; i < count; ++i) items.push_back(make(i));
  return items;
}

TEST_F(ReplaceReminders, StoresTheListSortedStablyWithZoneAndTickTime) {
  // b1, b2 and b3 share one instant and must stay in sent order between a and c. The stored last
  // tick is the wall time of the call.
  expect_null(call(Json::array({item("c", now() + 300), item("b1", now() + 200), item("a", now() + 100),
                                item("b2", now() + 200), item("b3", now() + 200)}),
                   "Asia/Tokyo"));

  const auto stored = schedule();
  EXPECT_EQ(ids_of(stored.items), (Ids{"a", "b1", "b2", "b3", "c"}));
  EXPECT_EQ(stored.items[0], reminder("a", now() + 100, ReminderKind::eating_start, true));
  EXPECT_EQ(stored.zone, "Asia/Tokyo");
  EXPECT_EQ(stored.last_tick_ms, now());
}

// A full list with many equal instants, long enough that an unstable sort would reorder it.
TEST_F(ReplaceReminders, EqualInstantsKeepTheOrderSent) {
  // i % 3 picks the instant: 0 gives now + 1000, 1 gives now + 900 and 2 gives now + 800. The
  // earliest group is indices 2, 5, …, 29.
  const auto items =
      items_of(32, [&](std::size_t i) { return item("r" + std::to_string(i), now() + 1000 - 100 * (i % 3)); });
  expect_null(call(items));

  Ids expected;
  // Expected order is the groups from earliest to latest (offset 2, then 1, then 0), each in
  // ascending index as sent.
  for (std::size_t offset : {2u, 1u, 0u}) {
    for (std::size_t i = offset; i < 32; i += 3) expected.push_back("r" + std::to_string(i));
  }
  EXPECT_EQ(ids_of(schedule().items), expected);
}

TEST_F(ReplaceReminders, AcceptsAtMost32Items) {
  auto items = [&](std::size_t count) {
    // Instants now + 1000 + i are all distinct and in the future, so only the count can cause a
    // refusal.
    return items_of(count, [&](std::size_t i) { return item("r" + std::to_string(i), now() + 1000 + i); });
  };
  expect_null(call(items(32)));
  EXPECT_EQ(schedule().items.size(), 32u);
  // The 33-item list is refused whole, and the 32 items stored before stay.
  expect_error(call(items(33)), "invalid-data");
  EXPECT_EQ(schedule().items.size(), 32u);
}

TEST_F(ReplaceReminders, EmptyListWithAKnownZoneClearsThePendingList) {
  store_previous_list();
  // Moves the clock so the new last tick can be told apart from the one store_previous_list left.
  fake.system.wall_ms += 1000;
  expect_null(call(Json::array(), "America/New_York"));

  const auto stored = schedule();
  EXPECT_TRUE(stored.items.empty());
  EXPECT_EQ(stored.zone, "America/New_York");
  EXPECT_EQ(stored.last_tick_ms, now());
  // The fired ids survive an accepted replace; FiredIds shows the count at which they are cleared.
  EXPECT_EQ(stored.fired, (std::unordered_set<std::string>{"earlier"}));
}

struct RuleCase {
  const char* name;
  // Built from the current wall time so the relative instants are exact at the moment of the call.
  std::function<Json(std::uint64_t now)> items;
  const char* zone;
  bool accepted;
};

class ReplaceRemindersRule : public ReplaceReminders, public ::testing::WithParamInterface<RuleCase> {};

// Every refusal answers "invalid-data" and leaves the list, zone, fired ids and tick time as
// they were.
TEST_P(ReplaceRemindersRule, AcceptsOrRefusesWhole) {
  store_previous_list();
  const auto before = schedule();

  auto answer = call(GetParam().items(now()), GetParam().zone);

  // Accepted cases check only the "null" answer, not what was stored.
  if (GetParam().accepted) {
    expect_null(answer);
  } else {
    expect_error(answer, "invalid-data");
    EXPECT_EQ(schedule(), before);
  }
}

Json one(const std::string& id, std::uint64_t at_ms) {
  // One item in object form, not audible.
  return Json::array({Json{{"id", id}, {"atMs", at_ms}, {"kind", "eating-start"}, {"audible", false}}});
}

std::string repeat(const std::string& text, std::size_t times) {
  std::string out;
  for (std::size_t i = 0; i < times; ++i) out += text;
  return out;
}

// The zone must be a known name matched with its exact letter case; a link name such as US/Eastern
// counts and "localtime" does not. Times must be strictly after now and at most now + kWeekMs. An
// id repeated with another time and kind is refused, and one bad item refuses the whole list.
INSTANTIATE_TEST_SUITE_P(
    Rules, ReplaceRemindersRule,
    ::testing::Values(
        RuleCase{"EmptyZone", [](auto) { return Json::array(); }, "", false},
        RuleCase{"UnknownZone", [](auto) { return Json::array(); }, "Mars/Olympus", false},
        RuleCase{"ZoneInAnotherLetterCase", [](auto) { return Json::array(); }, "europe/berlin", false},
        RuleCase{"LinkName", [](auto) { return Json::array(); }, "US/Eastern", true},
        RuleCase{"LocaltimeIsNoZone", [](auto) { return Json::array(); }, "localtime", false},
        // "é" is two bytes: 125 of them make 250 bytes.
        RuleCase{"Id250Bytes", [](auto now) { return one(repeat("é", 125), now + 1); }, "Europe/Berlin", true},
        RuleCase{"Id251Bytes", [](auto now) { return one(repeat("é", 125) + "x", now + 1); }, "Europe/Berlin", false},
        RuleCase{"EmptyId", [](auto now) { return one("", now + 1); }, "Europe/Berlin", false},
        RuleCase{"AtNow", [](auto now) { return one("r", now); }, "Europe/Berlin", false},
        RuleCase{"InThePast", [](auto now) { return one("r", now - 1); }, "Europe/Berlin", false},
        RuleCase{"SevenDaysAhead", [](auto now) { return one("r", now + kWeekMs); }, "Europe/Berlin", true},
        RuleCase{"SevenDaysAndOneMs", [](auto now) { return one("r", now + kWeekMs + 1); }, "Europe/Berlin", false},
        RuleCase{"SameIdAtDifferentTimesAndKinds",
                 [](auto now) {
                   return Json::array(
                       {Json{{"id", "r"}, {"atMs", now + 10}, {"kind", "eating-start"}, {"audible", true}},
                        Json{{"id", "r"}, {"atMs", now + 20}, {"kind", "fasting-start"}, {"audible", false}}});
                 },
                 "Europe/Berlin", false},
        RuleCase{"OneBadItemAmongGoodOnes",
                 [](auto now) {
                   // The first item is valid. The second, taken out of one()'s array, is due
                   // exactly now, which AtNow shows is refused.
                   auto items = one("a", now + 10);
                   items.push_back(one("b", now)[0]);
                   return items;
                 },
                 "Europe/Berlin", false}),
    [](const auto& info) { return std::string(info.param.name); });

// Every case fails while decoding, so each message names the argument and the command. The first
// case has bad items and a bad zone ("7" is a number), and its message names items, so items is
// decoded first.
TEST_F(ReplaceReminders, DecodingFailuresUseTheFrameworkTextAndChangeNothing) {
  store_previous_list();
  const auto before = schedule();
  // A future time keeps the items valid, so the zone cases fail only on the zone.
  const std::string good_items =
      R"([{"id":"a","atMs":)" + std::to_string(now() + 10) + R"(,"kind":"eating-start","audible":true}])";
  struct Case {
    std::vector<std::pair<std::string, std::string>> args;
    std::string error;
  };
  const std::vector<Case> cases{
      {{{"items", R"([{"id":"a","atMs":1,"kind":"eating-start"}])"}, {"zone", "7"}},
       "invalid args `items` for command `replace_reminders`: missing field `audible`"},
      {{{"items", R"([{"id":"a","id":"b","atMs":1,"kind":"eating-start","audible":true}])"}, {"zone", R"("UTC")"}},
       "invalid args `items` for command `replace_reminders`: duplicate key `id`"},
      {{{"items", R"([["a",-5,true,"eating-start"]])"}, {"zone", R"("UTC")"}},
       "invalid args `items` for command `replace_reminders`: invalid value: integer `-5`, expected u64"},
      {{{"items", good_items}, {"zone", "7"}},
       "invalid args `zone` for command `replace_reminders`: invalid type: number, expected a string"},
      {{{"items", good_items}},
       "invalid args `zone` for command `replace_reminders`: command replace_reminders missing required key zone"},
      {{{"zone", R"("UTC")"}},
       "invalid args `items` for command `replace_reminders`: command replace_reminders missing required key items"},
  };
  // Each case is compared with the same snapshot, so no case may change anything.
  for (const auto& c : cases) {
    expect_error(call_text(c.args), c.error);
    EXPECT_EQ(schedule(), before) << c.error;
  }
}

TEST_F(ReplaceReminders, PoisonedScheduleAnswersFailedAfterDecoding) {
  // With the schedule poisoned, a well-formed call answers "failed". A call whose items do not
  // decode still gets the decoding message, so decoding comes before the schedule is touched.
  state->schedule.poison();
  expect_error(call(one("r", now() + 10)), "failed");
  expect_error(call(Json::object()),
               "invalid args `items` for command `replace_reminders`: invalid type: object, expected a sequence");
}

TEST_F(ReplaceReminders, WithoutStateAnswersTheFrameworkText) {
  // A fake with no State managed.
  testing::FakeApp bare;
  auto answer =
      replace_reminders(bare.app, testing::make_call("replace_reminders", {{"items", Json::array()}, {"zone", "UTC"}}));
  ASSERT_FALSE(answer.ok());
  // rfind(…, 0) == 0 checks that the message starts with this text and allows anything after it.
  EXPECT_EQ(answer.error().text().rfind("state not managed for field `State` on command `replace_reminders`", 0), 0u)
      << answer.error();
}

class FiredIds : public ReplaceReminders, public ::testing::WithParamInterface<std::size_t> {};

// Up to 64 fired ids stay, so a resent id that already fired is not announced again.
TEST_P(FiredIds, AreClearedOnlyWhenMoreThan64) {
  const std::size_t count = GetParam();
  {
    // Fills the fired set with count ids: count - 1 "old" ids and then "again".
    auto locked = state->schedule.lock();
    for (std::size_t i = 0; i < count - 1; ++i) (*locked)->fired.insert("old" + std::to_string(i));
    (*locked)->fired.insert("again");
  }
  // Resends "again" half a second ahead.
  expect_null(call(one("again", now() + 500)));
  // With 64 the set is kept whole; with 65 it is emptied.
  EXPECT_EQ(schedule().fired.size(), count > 64 ? 0u : count);

  auto locked = state->schedule.lock();
  // One second later the item is 500 ms late and the gap since the replace is 1000 ms, so only the
  // fired set decides. At 64, "again" is still fired and nothing is announced; at 65 it is
  // announced. The zone matches the stored default, so no drop applies.
  EXPECT_EQ(ids_of(tick(**locked, now() + 1000, "Europe/Berlin")), count > 64 ? Ids{"again"} : Ids{});
}

INSTANTIATE_TEST_SUITE_P(Counts, FiredIds, ::testing::Values(64u, 65u));

}  // namespace
}  // namespace nimbrel::reminders
