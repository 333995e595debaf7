/*
 * Tests the share card command through the fake application's dispatcher, with a real tracker set
 * up by TrackerApp. A card made without saving leaves the tracker's generation at zero and opens
 * no dialog. A request to save raises the generation by one and leaves the tracker locked even
 * when the dialog is cancelled. A minimized window and badly typed arguments are refused while the
 * generation is still zero.
 */
#include "private_logging/share_card_command.hpp"

#include <gtest/gtest.h>

#include "fakes/files.hpp"
#include "private_logging/tracker_app.hpp"

namespace nimbrel::private_logging::testing {
namespace {

class ShareCardCommand : public TrackerApp {
 protected:
  // Passes the two arguments the command reads by name: the selection as a JSON value and the save
  // flag as a boolean.
  Reply card(bool save, Json selection = Json::object()) {
    return call(logging_share_card, "logging_share_card", {{"selection", selection}, {"save", save}});
  }
};

TEST_F(ShareCardCommand, WithoutSavingNothingIsLocked) {
  // 5,400,000 ms is 90 minutes, which the card writes as 1h 30m.
  auto reply = card(false, {{"durationMs", 5'400'000}});
  ASSERT_TRUE(reply.value);
  EXPECT_NE(reply.value->get<std::string>().find("Recorded duration: 1h 30m."), std::string::npos);
  EXPECT_EQ(tracker->generation.load(), 0u);
  EXPECT_TRUE(fake.dialogs.requests.empty());
}

TEST_F(ShareCardCommand, SavingLocksTheTrackerEvenWhenCancelled) {
  enrolled();
  const auto generation = tracker->generation.load();
  // The fake dialog has no save answer yet, so it acts as cancelled and the command answers null;
  // the lock has been applied all the same.
  EXPECT_EQ(card(true).value, Json(nullptr));
  EXPECT_EQ(tracker->generation.load(), generation + 1);
  EXPECT_EQ(fake.dialogs.requests.at(0).suggested_name, "nimbrel-card.svg");
  EXPECT_EQ(state(), "locked");

  // Once the dialog gives a path, the file written there holds exactly the SVG text the command
  // answers.
  fake.dialogs.save_answer = folder.path() / "card.svg";
  auto saved = card(true);
  ASSERT_TRUE(saved.value);
  EXPECT_EQ(nimbrel::testing::file_bytes(folder.path() / "card.svg"), saved.value->get<std::string>());
}

TEST_F(ShareCardCommand, RefusalsComeBeforeAnyLock) {
  fake.windows.main->minimized = true;
  EXPECT_EQ(card(true).rejected, "denied");
  fake.windows.main->minimized = false;
  // 4,102,444,800,000 ms is 1139568h 0m, beyond the 1139567h 59m the card accepts at most, so it
  // is refused as invalid data.
  EXPECT_EQ(card(true, {{"durationMs", 4'102'444'800'000}}).rejected, "invalid-data");
  EXPECT_EQ(call(logging_share_card, "logging_share_card", {{"selection", nullptr}, {"save", false}})
                .rejected->rfind("invalid args `selection`", 0),
            0u);
  EXPECT_EQ(call(logging_share_card, "logging_share_card", {{"selection", Json::object()}, {"save", 1}})
                .rejected->rfind("invalid args `save`", 0),
            0u);
  // None of these refusals raised the generation, so each one came before the tracker was touched.
  EXPECT_EQ(tracker->generation.load(), 0u);
}

}  // namespace
}  // namespace nimbrel::private_logging::testing
