#pragma once

namespace nimbrel::common::crypto {

// Initialises libsodium once for the process (thread-safe); false when it cannot be used.
bool sodium_ready();

}  // namespace nimbrel::common::crypto
