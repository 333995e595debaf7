#pragma once
// The check of a settings backup file's text.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "common/clock.hpp"
#include "common/shared_facts.hpp"

namespace nimbrel::validation {

inline constexpr std::size_t kMaxBackupBytes = common::facts::kMaxBackupLength;

// True when the text is an acceptable settings backup: created no later than `clock()` (read
// once, when the creation time is checked), and its settings and sessions make a clock document
// that is valid at the creation time.
bool validate_settings_backup(std::string_view text, const std::function<std::uint64_t()>& clock = common::now_ms);

}  // namespace nimbrel::validation
