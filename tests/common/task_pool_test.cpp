#include "common/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <stdexcept>
#include <string>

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

// A throwing task ends itself only: one line on standard error, and the same workers go on.
TEST(TaskPool, AThrowingTaskIsLoggedAndTheWorkersGoOn) {
  TaskPool pool(1, 1);
  std::atomic<int> done{0};
  ::testing::internal::CaptureStderr();
  pool.spawn([] { throw std::runtime_error("broken"); });
  pool.spawn_blocking([] { throw 1; });
  pool.drain();
  pool.spawn([&] { ++done; });
  pool.spawn_blocking([&] { ++done; });
  pool.drain();
  const std::string logged = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(done.load(), 2);
  EXPECT_NE(logged.find("task failed with an exception: broken\n"), std::string::npos) << logged;
  EXPECT_NE(logged.find("task failed with an unknown exception\n"), std::string::npos) << logged;
}

}  // namespace
}  // namespace nimbrel::common
