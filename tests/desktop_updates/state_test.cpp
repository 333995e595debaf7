/*
 * Tests the update state: a snapshot's JSON text, the phase names, reset_update, installing,
 * emit_update_state and on_download_progress. State keeps its fields behind a lock that can be
 * poisoned, and tests read and change them through lock(). ReadyState sets up the fields a
 * finished download leaves: generation 4, a pending update and a held cancel trigger. FakeEvents
 * records each event sent, so tests can check its target, name and payload.
 */
#include "desktop_updates/state.hpp"

#include <gtest/gtest.h>

#include "desktop_updates/snapshot_json.hpp"
#include "fakes/fake_app.hpp"

namespace nimbrel::desktop_updates {
namespace {

using testing::FakeEvents;

TEST(SnapshotJson, AtStartWritesEightKeysInOrderWithNulls) {
  State state("1.2.3");
  auto fields = state.fields.lock();
  // A fresh State holds only the current version: each optional is written as null and downloaded
  // as 0, with the keys in this fixed order.
  EXPECT_EQ(snapshot_json((*fields)->snapshot),
            R"({"phase":"idle","currentVersion":"1.2.3","version":null,"notes":null,"token":null,)"
            R"("downloaded":0,"total":null,"error":null})");
}

TEST(SnapshotJson, WritesEveryValueAndTheErrorCode) {
  // downloaded is the largest uint64, so all 20 digits must appear. The notes need \n and \"
  // escaped, and the error code is written as its hyphenated name.
  UpdateSnapshot snapshot{.phase = Phase::error,
                          .current_version = "0.1.0",
                          .version = "0.2.0",
                          .notes = "Line\n\"quoted\"",
                          .token = std::nullopt,
                          .downloaded = 18'446'744'073'709'551'615u,
                          .total = 7,
                          .error = common::Code::untrusted_package};
  EXPECT_EQ(snapshot_json(snapshot),
            R"({"phase":"error","currentVersion":"0.1.0","version":"0.2.0","notes":"Line\n\"quoted\"","token":null,)"
            R"("downloaded":18446744073709551615,"total":7,"error":"untrusted-package"})");
}

TEST(SnapshotJson, NamesEveryPhase) {
  const std::pair<Phase, std::string_view> phases[] = {
      {Phase::idle, "idle"},           {Phase::checking, "checking"},   {Phase::current, "current"},
      {Phase::available, "available"}, {Phase::downloading, "downloading"}, {Phase::ready, "ready"},
      {Phase::installing, "installing"}, {Phase::installed, "installed"}, {Phase::error, "error"},
  };
  for (const auto& [phase, text] : phases) EXPECT_EQ(phase_text(phase), text);
}

// A state as a finished download leaves it, with an operation still holding a stop signal.
struct ReadyState {
  State state{"1.0.0"};
  CancelSignal signal;
  ReadyState() {
    auto fields = state.fields.lock();
    auto& f = **fields;
    // Generation 4 is the one the progress test passes as current.
    f.generation = 4;
    f.snapshot = {.phase = Phase::ready, .current_version = "1.0.0", .version = "1.1.0", .notes = "n",
                  .token = "t", .downloaded = 9, .total = 9, .error = std::nullopt};
    f.pending = PendingUpdate{.release = {.version = "1.1.0"}, .token = "t", .bytes = std::vector<std::uint8_t>(9)};
    f.cancel = signal.trigger();
  }
};

TEST(ResetUpdate, StopsTheOperationDropsThePendingUpdateAndAdvancesTheGeneration) {
  ReadyState ready;
  auto fields = ready.state.fields.lock();
  // Fires the held trigger, clears cancel and pending, and moves generation from 4 to 5. The
  // snapshot returns to idle, keeping only currentVersion.
  reset_update(**fields);
  EXPECT_TRUE(ready.signal.fired());
  EXPECT_FALSE((*fields)->cancel);
  EXPECT_FALSE((*fields)->pending);
  EXPECT_EQ((*fields)->generation, 5u);
  EXPECT_EQ(snapshot_json((*fields)->snapshot),
            R"({"phase":"idle","currentVersion":"1.0.0","version":null,"notes":null,"token":null,)"
            R"("downloaded":0,"total":null,"error":null})");
}

TEST(Installing, FollowsThePhaseAndCountsAPoisonedLockAsInstalling) {
  State state("1.0.0");
  EXPECT_FALSE(installing(state));
  (*state.fields.lock())->snapshot.phase = Phase::installing;
  EXPECT_TRUE(installing(state));
  (*state.fields.lock())->snapshot.phase = Phase::ready;
  // After poisoning, installing answers true although the phase is ready, so a failed lock counts
  // as busy.
  state.fields.poison();
  EXPECT_TRUE(installing(state));
}

TEST(EmitUpdateState, SendsTheSnapshotTextToWindowMain) {
  FakeEvents events;
  UpdateSnapshot snapshot{.current_version = "1.0.0"};
  emit_update_state(events, snapshot);
  ASSERT_EQ(events.sent.size(), 1u);
  EXPECT_EQ(events.sent[0].target, "main");
  EXPECT_EQ(events.sent[0].event, "desktop-update-state");
  EXPECT_EQ(events.sent[0].payload_text, snapshot_json(snapshot));
}

TEST(DownloadProgress, WritesAndEmitsOnlyForTheCurrentGeneration) {
  ReadyState ready;
  FakeEvents events;
  // Generation 4 matches, so downloaded and total are written and one event is sent.
  on_download_progress(ready.state, events, 4, 100, 200);
  {
    auto fields = ready.state.fields.lock();
    EXPECT_EQ((*fields)->snapshot.downloaded, 100u);
    EXPECT_EQ((*fields)->snapshot.total, 200u);
  }
  ASSERT_EQ(events.sent.size(), 1u);
  EXPECT_EQ(events.sent[0].payload["downloaded"], 100);

  // Generation 3 is stale: nothing is written or sent.
  on_download_progress(ready.state, events, 3, 150, std::nullopt);
  EXPECT_EQ((*ready.state.fields.lock())->snapshot.downloaded, 100u);
  EXPECT_EQ(events.sent.size(), 1u);

  ready.state.fields.poison();
  // With the lock poisoned, even the current generation sends nothing.
  on_download_progress(ready.state, events, 4, 150, std::nullopt);
  EXPECT_EQ(events.sent.size(), 1u);
}

}  // namespace
}  // namespace nimbrel::desktop_updates
