// The native dialogs on a real display (run under Xvfb, where GTK shows its own chooser).
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <future>

#include "desktop/gtk/file_dialogs.hpp"
#include "fakes/display_setup.hpp"

namespace nimbrel::desktop::gtk {
namespace {

using Answer = std::optional<std::filesystem::path>;

class FileDialogsOnDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ASSERT_TRUE(testing::start_gtk_on_display()) << "no display"; }

  // The file chooser on screen, if one is.
  static GtkDialog* visible_chooser() {
    GList* windows = gtk_window_list_toplevels();
    GtkDialog* found = nullptr;
    for (GList* each = windows; each != nullptr; each = each->next) {
      if (GTK_IS_FILE_CHOOSER_DIALOG(each->data) && gtk_widget_get_visible(GTK_WIDGET(each->data))) {
        found = GTK_DIALOG(each->data);
      }
    }
    g_list_free(windows);
    return found;
  }

  // Runs the main loop until the worker has its answer; `on_shown` acts on the dialog once.
  static Answer serve(std::future<Answer> answer, const std::function<void(GtkDialog*)>& on_shown) {
    bool acted = false;
    while (answer.wait_for(std::chrono::milliseconds(0)) != std::future_status::ready) {
      g_main_context_iteration(nullptr, FALSE);
      if (GtkDialog* dialog = visible_chooser(); dialog != nullptr && !acted) {
        acted = true;
        on_shown(dialog);
      }
    }
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    return answer.get();
  }
};

TEST_F(FileDialogsOnDisplay, ADialogNobodyAnswersClosesAtTheDeadlineAndAnswersAsCancelled) {
  NativeFileDialogs dialogs([]() -> void* { return nullptr; }, std::chrono::milliseconds(300));
  bool was_shown = false;
  auto answer = serve(std::async(std::launch::async, [&] { return dialogs.choose_open({.title = "Open"}); }),
                      [&](GtkDialog*) { was_shown = true; });
  EXPECT_TRUE(was_shown);
  EXPECT_EQ(answer, std::nullopt);
  EXPECT_EQ(visible_chooser(), nullptr);
}

TEST_F(FileDialogsOnDisplay, TheUsersCancelEndsTheWaitAndClosesTheDialog) {
  // The default deadline is far beyond the test's own time limit: only the answer can end it.
  NativeFileDialogs dialogs([]() -> void* { return nullptr; });
  auto cancelled = serve(std::async(std::launch::async, [&] { return dialogs.choose_open({.title = "Open"}); }),
                         [](GtkDialog* dialog) {
                           gtk_button_clicked(GTK_BUTTON(gtk_dialog_get_widget_for_response(dialog, GTK_RESPONSE_CANCEL)));
                         });
  EXPECT_EQ(cancelled, std::nullopt);
  EXPECT_EQ(visible_chooser(), nullptr);
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
