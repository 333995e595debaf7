#include "common/core_dumps.hpp"

#include <gtest/gtest.h>
#include <sys/prctl.h>

#include <utility>

namespace nimbrel::common {
namespace {

int dumpable() { return ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0); }

// While any guard lives the process is out of core dumps; the last one to end restores what the
// process had before.
TEST(NoCoreDumps, HoldsWhileAnyGuardLivesAndThenRestores) {
  const int before = dumpable();
  ASSERT_NE(before, 0) << "a test process is dumpable";
  {
    NoCoreDumps first;
    EXPECT_EQ(dumpable(), 0);
    {
      NoCoreDumps copy = first;
      NoCoreDumps moved = std::move(copy);
      moved = first;
      EXPECT_EQ(dumpable(), 0);
    }
    EXPECT_EQ(dumpable(), 0) << "the first guard still holds";
  }
  EXPECT_EQ(dumpable(), before);
}

}  // namespace
}  // namespace nimbrel::common
