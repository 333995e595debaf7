// The window's answer to a crashed web process, on a real display (run under Xvfb) with a real
// web process, ended through WebKit, and a clock of the test's own.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "desktop/gtk/web_window.hpp"
#include "fakes/display_setup.hpp"
#include "fakes/main_loop_wait.hpp"

namespace nimbrel::desktop::gtk {
namespace {

constexpr std::int64_t kSecond = 1'000'000;

std::int64_t now_us = 0;
std::int64_t test_clock() { return now_us; }

class CrashedPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing::start_gtk_on_display()) << "no display"; }

  void SetUp() override {
    now_us = 100 * kSecond;
    WindowCallbacks callbacks;
    callbacks.page_load = [this](WebWindow&, PageLoadEvent event) {
      ++(event == PageLoadEvent::started ? started_ : finished_);
    };
    window_ = WebWindow::create({.config = {.label = "main", .title = "test", .width = 400, .height = 300},
                                 .web_context = page_.context(),
                                 .settings = page_.settings(),
                                 .monotonic_us = test_clock},
                                std::move(callbacks));
    g_signal_connect(window_->view(), "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView*, WebKitWebProcessTerminationReason, gpointer count) {
                       ++*static_cast<int*>(count);
                     }),
                     &terminated_);
    window_->load("data:text/html,<p>page</p>");
    window_->show();
    serve_until([&] { return finished_ == 1; });
  }

  void TearDown() override {
    if (window_->alive()) gtk_widget_destroy(GTK_WIDGET(window_->gtk_window()));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // A window that never gets there fails the test instead of hanging it.
  static void serve_until(const std::function<bool()>& done) { ASSERT_TRUE(testing::run_main_loop_until(done, 60)); }

  // Ends the page's web process (once its page has loaded: WebKit aborts on a web process that
  // ends before it has started up) and waits until the window has seen it go.
  void crash() {
    const int before = terminated_;
    webkit_web_view_terminate_web_process(window_->view());
    serve_until([&] { return terminated_ > before; });
  }

  // Whether a script runs in the page: not while its web process is gone and nothing reloads it.
  bool page_runs_scripts() {
    std::optional<bool> ran;
    webkit_web_view_evaluate_javascript(
        window_->view(), "1", -1, nullptr, nullptr, nullptr,
        +[](GObject* view, GAsyncResult* result, gpointer answer) {
          g_autoptr(JSCValue) value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, nullptr);
          *static_cast<std::optional<bool>*>(answer) = value != nullptr;
        },
        &ran);
    serve_until([&] { return ran.has_value(); });
    return ran.value_or(false);
  }

  GtkStack* stack() const { return GTK_STACK(gtk_bin_get_child(GTK_BIN(window_->gtk_window()))); }
  std::string showing() const {
    const char* name = gtk_stack_get_visible_child_name(stack());
    return name != nullptr ? name : "";
  }

  // The message's button, or null when the message shows none.
  GtkButton* reload_button() const {
    GtkWidget* message = gtk_stack_get_child_by_name(stack(), "crashed");
    if (message == nullptr || !GTK_IS_CONTAINER(message)) return nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(message));
    GtkButton* found = nullptr;
    for (GList* each = children; each != nullptr; each = each->next) {
      if (GTK_IS_BUTTON(each->data) && g_strcmp0(gtk_button_get_label(GTK_BUTTON(each->data)), "Reload") == 0) {
        found = GTK_BUTTON(each->data);
      }
    }
    g_list_free(children);
    return found;
  }

  testing::PageEnvironment page_;
  std::shared_ptr<WebWindow> window_;
  int started_ = 0;
  int finished_ = 0;
  int terminated_ = 0;
};

// One step of a page's life: the clock moves on, then its web process crashes or the user
// presses the message's reload button.
struct Step {
  std::int64_t after_us;
  enum { crash, press_reload } what;
  bool reloads;  // the page loads again, else the message shows
};

TEST_F(CrashedPage, ReloadsAtOnceButNotTwiceWithinTenSecondsAndThenOffersTheButton) {
  const Step steps[] = {
      {0, Step::crash, true},  // the first crash reloads
      {10 * kSecond, Step::crash, true},  // ten seconds after that reload, again
      {10 * kSecond - 1, Step::crash, false},  // sooner: the message instead
      {5 * kSecond, Step::press_reload, true},  // its button loads the page again
      {5 * kSecond, Step::crash, false},  // and counts as a reload
      {kSecond, Step::press_reload, true},
      {10 * kSecond, Step::crash, true},
  };
  for (std::size_t index = 0; index < std::size(steps); ++index) {
    const Step& step = steps[index];
    SCOPED_TRACE("step " + std::to_string(index));
    now_us += step.after_us;
    const int loads = finished_;
    const int starts = started_;
    if (step.what == Step::crash) {
      ASSERT_NO_FATAL_FAILURE(crash());
    } else {
      GtkButton* button = reload_button();
      ASSERT_NE(button, nullptr);
      gtk_button_clicked(button);
    }
    if (step.reloads) {
      EXPECT_EQ(showing(), "page");
      ASSERT_NO_FATAL_FAILURE(serve_until([&] { return finished_ > loads; }));
      EXPECT_EQ(started_, starts + 1);
      EXPECT_EQ(showing(), "page");
      EXPECT_TRUE(page_runs_scripts());
    } else {
      EXPECT_EQ(showing(), "crashed");
      EXPECT_NE(reload_button(), nullptr);
      EXPECT_FALSE(page_runs_scripts());
      EXPECT_EQ(started_, starts);
    }
  }
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
