#pragma once
// Whether a release's package address and version may be fetched and installed, judged against the
// update endpoint. Pure: reads its inputs, answers one code.
#include <string_view>

#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop_updates {

// The manifest's platform key on this system.
inline constexpr std::string_view kTargetKey = "linux-x86_64";

// Success, or "untrusted-package" (another origin, a non-HTTPS address, a wrong path, a user name,
// password, query or fragment), "invalid-manifest" (not a release version) or "unsupported"
// (unknown target key); checks run in that documented order and the first failure decides.
common::Result<void, common::Code> check_update_artifact(std::string_view artifact_url, std::string_view endpoint_url,
                                                        std::string_view version, std::string_view target_key);

// Three dot-separated, non-empty groups of ASCII digits ("1.4.0", "01.2.3"); nothing else.
bool is_release_version(std::string_view version);

}  // namespace nimbrel::desktop_updates
