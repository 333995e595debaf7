#pragma once
// UUID texts: fresh random version-4 ones, and a reader for the standard text forms.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace nimbrel::common {

using UuidBytes = std::array<std::uint8_t, 16>;

// A random version-4 UUID (RFC 4122 variant) in lowercase hyphenated 8-4-4-4-12 form. The
// process aborts when the system's random source fails, since no revision or name may repeat.
std::string random_uuid_v4();

// The version-4 UUID text made from 16 random bytes drawn elsewhere: the version and variant bits
// are set over them.
std::string uuid_v4_text(UuidBytes bytes);

// Reads a UUID written as 32 hex digits, as 8-4-4-4-12 with hyphens, as that form in braces, or
// as that form behind "urn:uuid:" (the prefix in any letter case). Hex digits of either case; no
// version or variant is required.
std::optional<UuidBytes> read_uuid(std::string_view text);

}  // namespace nimbrel::common
