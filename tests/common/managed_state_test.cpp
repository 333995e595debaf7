#include "common/managed_state.hpp"

#include <gtest/gtest.h>

namespace nimbrel::common {
namespace {

struct Counter {
  int value = 0;
};

TEST(ManagedStates, TheFirstRegistrationOfATypeWins) {
  ManagedStates states;
  EXPECT_EQ(states.get<Counter>(), nullptr);
  EXPECT_TRUE(states.manage(std::make_shared<Counter>(Counter{1})));
  EXPECT_FALSE(states.manage(std::make_shared<Counter>(Counter{2})));
  EXPECT_EQ(states.get<Counter>()->value, 1);
  EXPECT_FALSE(states.has<int>());
}

}  // namespace
}  // namespace nimbrel::common
