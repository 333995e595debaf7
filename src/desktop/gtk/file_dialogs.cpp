#include "desktop/gtk/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <condition_variable>
#include <mutex>

#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {
namespace {

struct Pending;

// What the worker and the main loop share about one dialog: the first of the user's answer and
// the deadline settles it, and the other is then dropped.
struct Exchange {
  std::mutex mutex;
  std::condition_variable done;
  bool settled = false;
  std::optional<std::filesystem::path> path;
  // Main loop only: the dialog on screen, until it answers or is closed.
  Pending* pending = nullptr;

  void settle(std::optional<std::filesystem::path> chosen) {
    std::lock_guard lock(mutex);
    if (settled) return;
    path = std::move(chosen);
    settled = true;
    done.notify_all();
  }

  bool is_settled() {
    std::lock_guard lock(mutex);
    return settled;
  }
};

// Main loop only: holds the shown dialog and its response handler; deleting it closes the dialog.
struct Pending {
  GtkFileChooserNative* dialog;
  std::shared_ptr<Exchange> exchange;
  gulong response_handler = 0;

  Pending(GtkFileChooserNative* shown, std::shared_ptr<Exchange> shared)
      : dialog(shown), exchange(std::move(shared)) {
    exchange->pending = this;
  }
  ~Pending() {
    g_clear_signal_handler(&response_handler, dialog);
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog));
    g_clear_object(&dialog);
    exchange->pending = nullptr;
  }
  Pending(const Pending&) = delete;
  Pending& operator=(const Pending&) = delete;

  static void on_response(GtkNativeDialog* native, gint response, gpointer data) {
    auto* pending = static_cast<Pending*>(data);
    std::optional<std::filesystem::path> chosen;
    if (response == GTK_RESPONSE_ACCEPT) {
      g_autofree gchar* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(native));
      if (name != nullptr) chosen = std::filesystem::path(name);
    }
    pending->exchange->settle(std::move(chosen));
    delete pending;
  }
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
  auto exchange = std::make_shared<Exchange>();
  const bool posted = post_to_main([exchange, request, save, parent = parent_] {
    // The worker gave up before the loop came to this dialog.
    if (exchange->is_settled()) return;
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
    auto* pending = new Pending(dialog, exchange);
    pending->response_handler = g_signal_connect(dialog, "response", G_CALLBACK(Pending::on_response), pending);
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  });
  if (!posted) return std::nullopt;
  std::unique_lock lock(exchange->mutex);
  if (exchange->done.wait_for(lock, deadline_, [&] { return exchange->settled; })) return exchange->path;
  // The deadline: answered as a cancel, and the dialog, if it is on screen, closed.
  exchange->settled = true;
  lock.unlock();
  post_to_main([exchange] { delete exchange->pending; });
  return std::nullopt;
}

}  // namespace nimbrel::desktop::gtk
