#pragma once
// Native open and save dialogs (GtkFileChooserNative, so a portal is used where one runs). The
// dialog lives on the main loop; the calling worker thread blocks until the user answers.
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

 private:
  std::optional<std::filesystem::path> choose(const FileDialogRequest& request, bool save);
  std::function<void*()> parent_;
};

}  // namespace nimbrel::desktop::gtk
