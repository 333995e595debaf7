#pragma once
// Unpacks a package into a staging folder, under the same rules as the check.
#include <cstdint>
#include <filesystem>
#include <span>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop_updates {

// Unpacks an archive that verify_update_bundle accepted into `folder` (exists, empty): folders and
// executables 0755, other files 0644, whatever the archive says. On success everything written is
// on the device: each file flushed once when written, then each folder made, then `folder` itself,
// so the caller can move the bundle into place at once. Any failure -> Code::install_failed; the
// folder may then hold part of the bundle, and the caller removes it.
common::Result<void, common::Code> extract_update_bundle(std::span<const std::uint8_t> package, const std::filesystem::path& folder);

}  // namespace nimbrel::desktop_updates
