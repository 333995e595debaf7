#pragma once
// The application's own folders and databases hold the user's schedule and records: they are
// owner-only whatever the umask, and an existing one is narrowed again on every open.
#include <filesystem>

namespace nimbrel::common {

// Creates the folder with its parents and sets it to 0700 (the parents keep the umask's mode).
bool prepare_private_folder(const std::filesystem::path& folder);

// Creates the file empty if missing, before SQLite or anyone else opens it, and sets it to 0600.
// A link in the file's own place is refused, so the file it names is neither created nor
// narrowed; links among the folders above it are followed.
bool prepare_private_file(const std::filesystem::path& file);

}  // namespace nimbrel::common
