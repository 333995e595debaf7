#pragma once
// Whether a downloaded package holds a well-formed "Nimbrel.app" bundle of the announced version.
// Pure: the archive is walked once, streaming, in memory.
#include <cstdint>
#include <span>
#include <string_view>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop_updates {

// Success, "invalid-package" (a gzip or tar fault, a path, type, mode or count outside the rules,
// a missing or wrong Info.plist, a missing executable, headers and padding beyond the
// decompression cap's allowance) or "too-large" (entry sizes above 268,435,456 bytes in total).
// The first violation in archive order decides.
common::Result<void, common::Code> verify_update_bundle(std::span<const std::uint8_t> package, std::string_view version);

}  // namespace nimbrel::desktop_updates
