#pragma once
// The per-user runtime folder for the instance lock, its socket and the tray icon file.
#include <filesystem>

#include "common/result.hpp"

namespace nimbrel::desktop::gtk {

// $XDG_RUNTIME_DIR when it names an absolute path to a real directory (not a link) owned by this
// user and closed to everyone else; else /tmp/nimbrel-<uid>, created with mode 0700 and used only
// when it passes the same check.
common::Result<std::filesystem::path> runtime_dir();

}  // namespace nimbrel::desktop::gtk
