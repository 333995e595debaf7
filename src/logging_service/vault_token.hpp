#pragma once
#include <string>

#include "common/crypto/random.hpp"
#include "common/error_code.hpp"
#include "common/result.hpp"

namespace nimbrel::logging_service {

// A revision or epoch: 16 random bytes as 32 lowercase hex digits grouped 8-4-4-4-12. The bytes
// are kept as drawn (no version or variant bits), so it only looks like a UUID. unavailable when
// the random source fails.
common::Result<std::string, common::Code> fresh_token(const common::crypto::RandomSource& random);

}  // namespace nimbrel::logging_service
