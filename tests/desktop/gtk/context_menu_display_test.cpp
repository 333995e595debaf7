// A right-click in a real window's page (run under Xvfb, with a real web process): a text field
// offers only its editing entries, the rest of the page no menu at all.
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <optional>
#include <vector>

#include "desktop/gtk/web_window.hpp"
#include "fakes/display_setup.hpp"
#include "fakes/main_loop_wait.hpp"

namespace nimbrel::desktop::gtk {
namespace {

constexpr const char* kPage =
    "data:text/html,<body style='margin:0'>"
    "<input style='position:absolute;left:20px;top:20px;width:200px;height:40px' value='text'>"
    "<p style='position:absolute;left:20px;top:150px'>Words of the page</p></body>";

class RightClick : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing::start_gtk_on_display()) << "no display"; }

  void SetUp() override {
    WindowCallbacks callbacks;
    callbacks.page_load = [this](WebWindow&, PageLoadEvent event) { loaded_ |= event == PageLoadEvent::finished; };
    window_ = WebWindow::create({.config = {.label = "main", .title = "test", .width = 400, .height = 300},
                                 .web_context = page_.context(),
                                 .settings = page_.settings()},
                                std::move(callbacks));
    // Every emission is counted; the handler after the window's own sees only a menu that is
    // still to be shown, records it and keeps it from showing.
    hook_ = g_signal_add_emission_hook(
        g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), 0,
        +[](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
          ++static_cast<RightClick*>(data)->emitted_;
          return TRUE;
        },
        this, nullptr);
    g_signal_connect_after(window_->view(), "context-menu",
                           G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                                          gpointer data) -> gboolean {
                             auto& shown = static_cast<RightClick*>(data)->shown_;
                             shown.emplace();
                             for (GList* item = webkit_context_menu_get_items(menu); item != nullptr; item = item->next) {
                               shown->push_back(
                                   webkit_context_menu_item_get_stock_action(WEBKIT_CONTEXT_MENU_ITEM(item->data)));
                             }
                             return TRUE;
                           }),
                           this);
    window_->load(kPage);
    window_->show();
    ASSERT_TRUE(testing::run_main_loop_until([&] { return loaded_; }, 60));
  }

  void TearDown() override {
    g_signal_remove_emission_hook(g_signal_lookup("context-menu", WEBKIT_TYPE_WEB_VIEW), hook_);
    if (window_->alive()) gtk_widget_destroy(GTK_WIDGET(window_->gtk_window()));
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
  }

  // One event of the right button at a point of the view, as GTK would deliver it.
  void send_right_button(GdkEventType type, int x, int y) {
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(window_->view()));
    GdkEvent* event = gdk_event_new(type);
    event->button.window = GDK_WINDOW(g_object_ref(surface));
    event->button.send_event = TRUE;
    event->button.time = GDK_CURRENT_TIME;
    event->button.x = x;
    event->button.y = y;
    int root_x = 0;
    int root_y = 0;
    gdk_window_get_root_coords(surface, x, y, &root_x, &root_y);
    event->button.x_root = root_x;
    event->button.y_root = root_y;
    event->button.button = GDK_BUTTON_SECONDARY;
    event->button.state = type == GDK_BUTTON_RELEASE ? GDK_BUTTON3_MASK : 0;
    gdk_event_set_device(event, gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_window_get_display(surface))));
    gtk_main_do_event(event);
    gdk_event_free(event);
  }

  // Right-clicks a point of the page until WebKit has asked about a menu (the first paint may
  // still be on its way), and answers the menu that would show.
  std::optional<std::vector<WebKitContextMenuAction>> right_click(int x, int y) {
    shown_.reset();
    const int before = emitted_;
    for (int attempt = 0; attempt < 10 && emitted_ == before; ++attempt) {
      send_right_button(GDK_BUTTON_PRESS, x, y);
      send_right_button(GDK_BUTTON_RELEASE, x, y);
      testing::run_main_loop_until([&] { return emitted_ > before; }, 2);
    }
    EXPECT_GT(emitted_, before) << "WebKit never asked about a menu";
    return shown_;
  }

  testing::PageEnvironment page_;
  std::shared_ptr<WebWindow> window_;
  gulong hook_ = 0;
  bool loaded_ = false;
  int emitted_ = 0;
  std::optional<std::vector<WebKitContextMenuAction>> shown_;
};

TEST_F(RightClick, ATextFieldOffersOnlyItsEditingEntries) {
  EXPECT_EQ(right_click(60, 40), (std::vector<WebKitContextMenuAction>{
                                     WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                     WEBKIT_CONTEXT_MENU_ACTION_PASTE, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}));
}

TEST_F(RightClick, TheRestOfThePageOffersNoMenu) {
  EXPECT_EQ(right_click(60, 160), std::nullopt);  // on the paragraph's text
  EXPECT_EQ(right_click(300, 250), std::nullopt);  // on the empty page
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
