#include "desktop/gtk/file_dialogs.hpp"

#include <glib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <future>

namespace nimbrel::desktop::gtk {
namespace {

void drain_main_context() {
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
}

TEST(FileDialogs, ADialogTheLoopNeverShowsAnswersAsCancelledAtTheDeadline) {
  // The main thread is busy waiting here, as a blocked loop would be; the parent is asked for
  // only when the dialog is built, so it counts the dialogs shown.
  std::atomic<int> shown = 0;
  NativeFileDialogs dialogs(
      [&]() -> void* {
        ++shown;
        return nullptr;
      },
      std::chrono::milliseconds(50));
  for (const bool save : {false, true}) {
    auto answer = std::async(std::launch::async, [&] {
                    return save ? dialogs.choose_save({.title = "Save", .suggested_name = "a.json", .filters = {}})
                                : dialogs.choose_open({.title = "Open", .suggested_name = {}, .filters = {}});
                  }).get();
    EXPECT_EQ(answer, std::nullopt) << (save ? "save" : "open");
  }
  drain_main_context();  // the late requests find the worker gone and show nothing
  EXPECT_EQ(shown.load(), 0);
}

TEST(FileDialogs, TheMainThreadIsAnsweredAsCancelledWithoutWaiting) {
  NativeFileDialogs dialogs([]() -> void* { return nullptr; });
  EXPECT_EQ(dialogs.choose_open({}), std::nullopt);
}

}  // namespace
}  // namespace nimbrel::desktop::gtk
