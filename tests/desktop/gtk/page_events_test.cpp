/*
 * Checks that event_script wraps an event name and a JSON payload in a guarded call to the page's
 * event dispatcher. The name is escaped as a JSON string, so quotes cannot end it early, and the
 * result is empty when either text is not UTF-8.
 */
#include "desktop/gtk/page_events.hpp"

#include <gtest/gtest.h>

namespace nimbrel::desktop::gtk {
namespace {

TEST(EventScript, WritesNameAndPayloadAsJson) {
  EXPECT_EQ(event_script("clock-heartbeat", Json("Europe/Berlin")),
            R"(window.__nimbrelEvents && window.__nimbrelEvents.dispatch("clock-heartbeat", "Europe/Berlin"))");
  EXPECT_EQ(event_script("x\");alert(1);(\"", nullptr),
            R"(window.__nimbrelEvents && window.__nimbrelEvents.dispatch("x\");alert(1);(\"", null))");
}

TEST(EventScript, IsNothingForTextThatIsNotUtf8) {
  EXPECT_EQ(event_script("clock-heartbeat", Json("\xff")), std::nullopt);
  EXPECT_EQ(event_script("\xff", nullptr), std::nullopt);
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
