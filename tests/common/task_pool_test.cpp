#include "common/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>

namespace nimbrel::common {
namespace {

TEST(TaskPool, RunsEveryTaskAndDrains) {
  TaskPool pool(2, 2);
  std::atomic<int> done{0};
  for (int i = 0; i < 50; ++i) pool.spawn([&] { ++done; });
  for (int i = 0; i < 10; ++i) pool.spawn_blocking([&] { ++done; });
  pool.drain();
  EXPECT_EQ(done.load(), 60);
}

TEST(TaskPool, BlockingWorkDoesNotStarveTasks) {
  TaskPool pool(1, 1);
  std::latch release(1);
  std::atomic<bool> task_ran{false};
  pool.spawn_blocking([&] { release.wait(); });
  pool.spawn([&] {
    task_ran = true;
    release.count_down();
  });
  pool.drain();
  EXPECT_TRUE(task_ran.load());
}

}  // namespace
}  // namespace nimbrel::common
