#pragma once
// Native open and save dialogs (GtkFileChooserNative, so a portal is used where one runs). The
// dialog lives on the main loop; the calling worker thread blocks until the user answers.
// Under automation a fixed answer can stand in for the user, since WebDriver cannot reach
// native dialogs.
#include <functional>
#include <memory>

#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

class NativeFileDialogs final : public FileDialogs {
 public:
  // `parent` answers the window to keep the dialog above, or null; called on the main loop.
  explicit NativeFileDialogs(std::function<void*()> parent) : parent_(std::move(parent)) {}
  std::optional<std::filesystem::path> choose_open(const FileDialogRequest& request) override;
  std::optional<std::filesystem::path> choose_save(const FileDialogRequest& request) override;
  // From now on every dialog answers `path` at once without showing anything.
  void answer_automatically(std::filesystem::path path) { automatic_answer_ = std::move(path); }

 private:
  std::optional<std::filesystem::path> choose(const FileDialogRequest& request, bool save);
  std::function<void*()> parent_;
  std::optional<std::filesystem::path> automatic_answer_;
};

}  // namespace nimbrel::desktop::gtk
