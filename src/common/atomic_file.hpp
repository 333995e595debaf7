#pragma once
// The one way the backend replaces a user's file: a reader of the target sees either the old
// bytes or all the new ones, never a partly written file.
#include <sys/types.h>

#include <filesystem>
#include <string_view>

#include "common/result.hpp"

namespace nimbrel::common {

// Writes the bytes to a new file ".nimbrel-<uuid>" in the target's folder (created with `mode`
// less the process's umask, like any file the user saves), flushes it
// to the device, renames it over the target in one step and flushes the folder. Any failure
// before the rename removes the temporary file and leaves an existing target untouched; a
// failure to flush the folder after the rename is still reported, though the target then
// already holds the new bytes. The error is a short reason.
Status write_file_atomically(const std::filesystem::path& target, std::string_view bytes, mode_t mode = 0666);

}  // namespace nimbrel::common
