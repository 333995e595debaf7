// unlock and change-secret.
#include <gtest/gtest.h>

#include "tracker_fixture.hpp"

namespace nimbrel::logging_service::testing {
namespace {

using common::Code;

// The tracker is locked first so that unlock has a sealed row to open.
TEST_F(TrackerTest, UnlockWithAWrongPassphraseChangesNothing) {
  const TrackerResponse unlocked = enrolled();
  ASSERT_TRUE(run(LockRequest{}).ok());
  const VaultMeta before = meta();

  // The stale revision is refused with conflict even though the passphrase is right. A wrong
  // passphrase gives authentication, and a nine-character one gives invalid_data.
  EXPECT_EQ(failure(run(UnlockRequest{"stale", common::SecureString(kPassphrase)})), Code::conflict);
  EXPECT_EQ(failure(run(UnlockRequest{before.revision, common::SecureString(kOtherPassphrase)})),
            Code::authentication);
  EXPECT_EQ(failure(run(UnlockRequest{before.revision, common::SecureString("too short")})), Code::invalid_data);
  // None of the three failures rewrote the row or opened a session.
  EXPECT_TRUE(same_row(meta(), before));
  EXPECT_FALSE(state.session.has_value());
  EXPECT_FALSE(state.lease.has_value());

  auto again = run(UnlockRequest{before.revision, common::SecureString(kPassphrase)});
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->state, TrackerState::unlocked);
  EXPECT_EQ(again->records, unlocked.records);
  // The records match the first unlock, but each unlock hands out a fresh lease.
  EXPECT_NE(again->lease, unlocked.lease);
  // Every unlock rewrites the row under a new revision and epoch with the salt kept.
  const VaultMeta after = meta();
  EXPECT_EQ(after.revision, again->revision);
  EXPECT_NE(after.revision, before.revision);
  EXPECT_NE(after.epoch, before.epoch);
  EXPECT_EQ(after.sealed->salt, before.sealed->salt);
}

// The fixture starts with no sealed row, so the tracker is off and unlock has nothing to open.
TEST_F(TrackerTest, UnlockOfATrackerThatIsOffAnswersLocked) {
  EXPECT_EQ(failure(run(UnlockRequest{revision(), common::SecureString(kPassphrase)})), Code::locked);
}

TEST_F(TrackerTest, ChangeOfPassphrase) {
  const TrackerResponse unlocked = enrolled();
  const VaultMeta before = meta();

  // A wrong old passphrase changes nothing; the session keeps its key and lease.
  EXPECT_EQ(failure(run(ChangeSecretRequest{unlocked.revision, *unlocked.lease, common::SecureString(kOtherPassphrase),
                                            common::SecureString("the third passphrase")})),
            Code::authentication);
  EXPECT_TRUE(same_row(meta(), before));
  // Saving moves the revision, so the change below must name saved->revision.
  auto saved = run(SaveRequest{unlocked.revision, *unlocked.lease, *unlocked.records});
  ASSERT_TRUE(saved.ok());

  auto changed = run(ChangeSecretRequest{saved->revision, *unlocked.lease, common::SecureString(kPassphrase),
                                         common::SecureString(kOtherPassphrase)});
  ASSERT_TRUE(changed.ok());
  EXPECT_EQ(changed->state, TrackerState::unlocked);
  EXPECT_NE(changed->lease, unlocked.lease);
  const VaultMeta after = meta();
  // Unlike an unlock, a passphrase change draws a new salt and moves the epoch, and the old lease
  // is retired.
  EXPECT_NE(after.sealed->salt, before.sealed->salt);
  EXPECT_NE(after.epoch, before.epoch);
  EXPECT_EQ(failure(run(TouchRequest{*unlocked.lease})), Code::locked);
  // The new session saves with the new key.
  auto resaved = run(SaveRequest{changed->revision, *changed->lease, *changed->records});
  ASSERT_TRUE(resaved.ok());

  ASSERT_TRUE(run(LockRequest{}).ok());
  // After locking, only the new passphrase opens the row, and the records saved under the new key
  // come back unchanged.
  EXPECT_EQ(failure(run(UnlockRequest{resaved->revision, common::SecureString(kPassphrase)})), Code::authentication);
  auto reopened = run(UnlockRequest{resaved->revision, common::SecureString(kOtherPassphrase)});
  ASSERT_TRUE(reopened.ok());
  EXPECT_EQ(reopened->records, unlocked.records);
}

}  // namespace
}  // namespace nimbrel::logging_service::testing
