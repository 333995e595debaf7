#pragma once
// The per-user runtime folder for the instance lock, its socket and the tray icon file.
#include <filesystem>

#include "common/result.hpp"

namespace nimbrel::desktop::gtk {

// $XDG_RUNTIME_DIR when it is set to an absolute path, else /tmp/nimbrel-<uid>, created with mode
// 0700. The fallback lives in a folder every user can write to, so it is used only when it is a
// real directory (not a link) owned by this user and closed to everyone else.
common::Result<std::filesystem::path> runtime_dir();

}  // namespace nimbrel::desktop::gtk
