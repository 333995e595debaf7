#include "desktop/gtk/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <condition_variable>
#include <mutex>

#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {
namespace {

struct Answer {
  std::mutex mutex;
  std::condition_variable done;
  bool answered = false;
  std::optional<std::filesystem::path> path;

  void give(std::optional<std::filesystem::path> chosen) {
    std::lock_guard lock(mutex);
    path = std::move(chosen);
    answered = true;
    done.notify_all();
  }
};

struct Pending {
  GtkFileChooserNative* dialog;
  std::shared_ptr<Answer> answer;
};

void add_filters(GtkFileChooser* chooser, const std::vector<FileFilter>& filters) {
  for (const auto& wanted : filters) {
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, wanted.name.c_str());
    for (const auto& extension : wanted.extensions) {
      // GTK 3 patterns are case-sensitive; a case-insensitive one is built by hand.
      std::string pattern = "*.";
      for (char c : extension) {
        const char lower = g_ascii_tolower(c), upper = g_ascii_toupper(c);
        if (lower == upper) {
          pattern += c;
        } else {
          pattern += '[';
          pattern += lower;
          pattern += upper;
          pattern += ']';
        }
      }
      gtk_file_filter_add_pattern(filter, pattern.c_str());
    }
    gtk_file_chooser_add_filter(chooser, filter);
  }
}

}  // namespace

std::optional<std::filesystem::path> NativeFileDialogs::choose_open(const FileDialogRequest& request) {
  return choose(request, false);
}

std::optional<std::filesystem::path> NativeFileDialogs::choose_save(const FileDialogRequest& request) {
  return choose(request, true);
}

std::optional<std::filesystem::path> NativeFileDialogs::choose(const FileDialogRequest& request, bool save) {
  if (automatic_answer_) return automatic_answer_;
  // Waiting on the main loop from the main loop would never end.
  if (on_main_thread()) return std::nullopt;
  auto answer = std::make_shared<Answer>();
  const bool posted = post_to_main([answer, request, save, parent = parent_] {
    auto* window = parent ? static_cast<GtkWindow*>(parent()) : nullptr;
    GtkFileChooserNative* dialog = gtk_file_chooser_native_new(
        request.title.c_str(), window, save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, nullptr,
        nullptr);
    auto* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    if (save) {
      gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
      if (!request.suggested_name.empty()) gtk_file_chooser_set_current_name(chooser, request.suggested_name.c_str());
    }
    add_filters(chooser, request.filters);
    auto on_response = +[](GtkNativeDialog* native, gint response, gpointer data) {
                       auto* pending = static_cast<Pending*>(data);
                       std::optional<std::filesystem::path> chosen;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         if (gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native))) {
                           chosen = std::filesystem::path(name);
                           g_free(name);
                         }
                       }
                       pending->answer->give(std::move(chosen));
                       g_object_unref(pending->dialog);
                       delete pending;
    };
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), (new Pending{dialog, answer}));
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  if (!posted) return std::nullopt;
  std::unique_lock lock(answer->mutex);
  answer->done.wait(lock, [&] { return answer->answered; });
  return answer->path;
}

}  // namespace nimbrel::desktop::gtk
