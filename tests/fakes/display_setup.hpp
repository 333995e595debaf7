#pragma once
// What the tests on the virtual display share: GTK started so that nothing it would start on the
// session bus (settings store, accessibility bus) outlives the test, and the web context and
// settings a test window shows its page with.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace nimbrel::testing {

inline bool start_gtk_on_display() {
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  g_setenv("NO_AT_BRIDGE", "1", TRUE);
  return gtk_init_check(nullptr, nullptr);
}

// An ephemeral web context and settings without hardware acceleration, as the application's
// window uses; released with this object, after the test has destroyed its window.
class PageEnvironment {
 public:
  PageEnvironment() {
    webkit_settings_set_hardware_acceleration_policy(settings_, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  ~PageEnvironment() {
    g_object_unref(settings_);
    g_object_unref(context_);
  }
  PageEnvironment(const PageEnvironment&) = delete;
  PageEnvironment& operator=(const PageEnvironment&) = delete;

  WebKitWebContext* context() const { return context_; }
  WebKitSettings* settings() const { return settings_; }

 private:
  WebKitWebContext* context_ = webkit_web_context_new_ephemeral();
  WebKitSettings* settings_ = webkit_settings_new();
};

}  // namespace nimbrel::testing
