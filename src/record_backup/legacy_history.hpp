#pragma once
// Conversion of a settings backup that carries the clock's session history (a legacy history
// backup) into an encrypted tracker export under a passphrase chosen for the purpose. The caller
// reads the file and holds the text and the passphrase in wiped memory.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/clock.hpp"
#include "common/crypto/random.hpp"
#include "common/error_code.hpp"
#include "common/result.hpp"
#include "validation/settings_backup.hpp"

namespace nimbrel::record_backup {

// How much of the chosen file is read: one byte past the largest backup, so that an oversized
// file is refused without being read whole.
inline constexpr std::size_t kLegacyReadLimit = validation::kMaxBackupBytes + 1;

// The Base64 export text of a tracker records document (version 3) that holds the backup's
// sessions as its daily sessions. "invalid-data" when the text is not a history backup or its
// sessions break the tracker's rules at `clock()`; the export writer's failures pass through.
common::Result<std::string, common::Code> convert_legacy_history(
    std::string_view backup_text, std::string_view passphrase, const common::crypto::RandomSource& random,
    const std::function<std::uint64_t()>& clock = common::now_ms);

}  // namespace nimbrel::record_backup
