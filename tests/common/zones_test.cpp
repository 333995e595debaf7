/*
 * Checks that is_zone_name accepts exact zone and link names but refuses case or spacing variants,
 * special entries and offsets, and that zone_names() is a large table sorted without duplicates.
 */
#include "common/zones.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace nimbrel::common {
namespace {

TEST(Zones, ExactNamesAndLinksOnly) {
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {
      {"Europe/Berlin", true},     {"America/New_York", true}, {"UTC", true},
      {"Asia/Calcutta", true},  // a link
      {"europe/berlin", false},    {"Europe/Berlin ", false},  {"localtime", false},
      {"Factory", false},          {"posixrules", false},      {"", false},
      {"+01:00", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_zone_name(c.name), c.known) << c.name;
}

TEST(Zones, TableIsSortedAndUnique) {
  const auto names = zone_names();
  EXPECT_GT(names.size(), 500u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // On a sorted range adjacent_find finds any duplicate, since equal names would sit next to each
  // other.
  EXPECT_EQ(std::adjacent_find(names.begin(), names.end()), names.end());
}

}  // namespace
}  // namespace nimbrel::common
