#pragma once
// The slow part of a tracker request, done without the tracker's lock: each key derivation (64 MiB
// of Argon2id) and the decoding of a restore's backup. The lock is taken briefly before it, to read
// the salts it needs, and again for the operation itself, which checks the lease, the epoch, the
// revision and the salt once more. A key prepared for another salt than the row holds then, or none
// prepared where the operation needs one, means the row changed in between: "conflict". Failures
// of the derivation are kept, not answered, so that the operation answers them at the step where
// it derives in the order of its checks.
#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "common/crypto/key.hpp"
#include "common/error_code.hpp"
#include "common/result.hpp"
#include "common/secure_memory.hpp"
#include "logging_service/private_logging.hpp"
#include "logging_service/tracker_request.hpp"

namespace nimbrel::logging_service {

using Salt = std::array<unsigned char, common::crypto::kSaltBytes>;

// A key and the salt it was derived with; the key holds the failure of drawing the salt or of the
// derivation.
struct DerivedKey {
  Salt salt{};
  KeyResult key = common::fail(common::Code::failed);
};

// The salts a request's derivations need, read under the tracker's lock: a fresh one for a new
// passphrase or an export, the stored one for the passphrase that opens the row. A derivation the
// operation will not reach as things stand (no consent, a wrong lease, a stale revision) is left
// out.
struct KeyPlan {
  std::optional<common::Result<Salt, common::Code>> secret;  // the request's `secret`
  std::optional<Salt> old;                                   // change-secret's `old`
  bool backup = false;  // preview-restore: the salt is the backup's own
};

// What the operations take in place of deriving.
struct PreparedKeys {
  std::optional<DerivedKey> secret;
  std::optional<DerivedKey> old;
  std::optional<common::Result<std::vector<unsigned char>, common::Code>> backup;  // the decoded container
};

// With the tracker's lock held.
KeyPlan plan_keys(const VaultState& state, const TrackerRequest& request);

// Without the tracker's lock: the request is only read.
PreparedKeys prepare_keys(const KeyPlan& plan, const TrackerRequest& request, const KeyDerivation& derive);

// The prepared key, taken out, when it was derived with `salt`; otherwise "conflict".
KeyResult take_key(std::optional<DerivedKey>& prepared, std::span<const unsigned char, common::crypto::kSaltBytes> salt);

// The key prepared with a fresh salt, taken out with its salt: the failure of its salt or
// derivation, or "conflict" when none was prepared.
common::Result<DerivedKey, common::Code> take_fresh_key(std::optional<DerivedKey>& prepared);

}  // namespace nimbrel::logging_service
