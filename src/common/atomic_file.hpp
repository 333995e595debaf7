#pragma once
// The one way the backend replaces a user's file: a reader of the target sees either the old
// bytes or all the new ones, never a partly written file.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace nimbrel::common {

// Writes the bytes to a new file ".nimbrel-<uuid>" beside the file the target names, flushes it
// to the device, renames it over that file in one step and flushes the folder. A symbolic link
// is followed: the file it names is replaced and the link stays. An existing file keeps its
// permission bits; a new one gets `new_mode` less the process's umask (0600 by default: what
// the backend saves for a user holds personal data). A target that exists and is not a regular
// file (a folder, FIFO, socket or device) is refused. So is a name that, once the links are
// resolved, stops being a regular file while the write runs (a link made there meanwhile, say)
// or that appears meanwhile: the file such a link names is never touched. Where the file system cannot swap two names in one step (Linux's
// renameat2), only a change in the instant between a last look and the rename escapes this.
// Any failure before the rename removes the temporary file and leaves an existing target
// untouched; a failure to flush the folder after the rename is still reported, though the
// target then already holds the new bytes. The error is a short reason.
//
// A writer killed midway leaves its temporary file. Each write holds a lock on the folder (flock,
// shared) while its temporary file exists; a write that finds no other writer in the folder (any
// thread or process) first removes the regular files of this user named exactly as temporary
// files are, since their writers are gone. Nothing else in the folder is touched, and where the
// file system has no such locks nothing is removed.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t new_mode = 0600);

}  // namespace nimbrel::common
