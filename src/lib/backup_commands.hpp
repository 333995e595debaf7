#pragma once
// Settings backup files, moved between the page and a file the user picks. Both block on a
// dialog and on file I/O, so they run on the pool for blocking work.
#include "desktop/answer.hpp"

namespace nimbrel::lib {

// Checks `contents` as a settings backup, asks where to save it and replaces that file in one
// step; answers true, false (cancelled), "invalid-data" or "failed".
desktop::Answer save_backup(desktop::App& app, const desktop::Invoke& call);

// Asks for a backup file and answers its text unchecked (the page checks it), null when
// cancelled, "failed" when it cannot be opened, "invalid-data" when it is not a regular file,
// cannot be read, is larger than a backup may be or is not UTF-8.
desktop::Answer read_backup(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::lib
