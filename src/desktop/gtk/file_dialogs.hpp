#pragma once
// Native open and save dialogs (GtkFileChooserNative, so a portal is used where one runs). The
// dialog lives on the main loop; the calling worker thread blocks until the user answers or the
// deadline passes, whichever comes first. At the deadline the dialog is closed and the call
// answers as a cancelled one, so a dialog nobody answers cannot hold a worker for ever.
// Under automation a fixed answer can stand in for the user, since WebDriver cannot reach
// native dialogs.
#include <chrono>
#include <functional>
#include <memory>

#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

// Long enough for anyone to pick a file, short enough to free a worker left behind by a dialog
// that never shows or never answers (a portal that hangs, a dialog under another window).
inline constexpr std::chrono::milliseconds kFileDialogDeadline = std::chrono::minutes(10);

class NativeFileDialogs final : public FileDialogs {
 public:
  // `parent` answers the window to keep the dialog above, or null; called on the main loop.
  explicit NativeFileDialogs(std::function<void*()> parent, std::chrono::milliseconds deadline = kFileDialogDeadline)
      : parent_(std::move(parent)), deadline_(deadline) {}
  std::optional<std::filesystem::path> choose_open(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> choose_save(const FileDialogRequest& request) override;
  // From now on every dialog answers `path` at once without showing anything.
  void answer_automatically(std::filesystem::path path) { automatic_answer_ = std::move(path); }

 private:
  std::optional<std::filesystem::path> choose(const FileDialogRequest& request, bool save);
  std::function<void*()> parent_;
  std::chrono::milliseconds deadline_;
  std::optional<std::filesystem::path> automatic_answer_;
};

}  // namespace nimbrel::desktop::gtk
