#include "common/poison_mutex.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace nimbrel::common {
namespace {

TEST(PoisonMutex, AFailureWhileHeldPoisonsItForGood) {
  PoisonMutex<int> mutex(1);
  try {
    auto guard = mutex.lock();
    **guard = 2;
    throw std::runtime_error("worker failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_TRUE(mutex.poisoned());
  EXPECT_FALSE(mutex.lock().has_value());
  EXPECT_FALSE(mutex.lock().has_value());
}

TEST(PoisonMutex, AGuardDroppedWhileAnotherExceptionIsInFlightElsewhereDoesNotPoison) {
  PoisonMutex<int> mutex(1);
  try {
    throw std::runtime_error("unrelated");
  } catch (const std::runtime_error&) {
    // Taken and released inside a handler: nothing unwinds through the guard.
    auto guard = mutex.lock();
    ASSERT_TRUE(guard.has_value());
  }
  EXPECT_FALSE(mutex.poisoned());
  auto guard = mutex.lock();
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ(**guard, 1);
}

TEST(PoisonMutex, DiscardReachesTheDataOfAPoisonedMutexWhichStaysPoisoned) {
  PoisonMutex<std::optional<std::string>> mutex(std::string("secret"));
  mutex.poison();
  mutex.discard([](std::optional<std::string>& value) { value.reset(); });
  EXPECT_TRUE(mutex.poisoned());
  EXPECT_FALSE(mutex.lock().has_value());
  bool empty = false;
  mutex.discard([&](const std::optional<std::string>& value) { empty = !value.has_value(); });
  EXPECT_TRUE(empty);
}

TEST(PoisonMutex, TestHookPoisons) {
  PoisonMutex<int> mutex;
  mutex.poison();
  EXPECT_FALSE(mutex.lock().has_value());
}

}  // namespace
}  // namespace nimbrel::common
