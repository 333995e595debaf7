/*
 * Wraps libsodium's `randombytes_buf` in a `RandomSource` that answers false when libsodium cannot
 * initialise.
 */
#include "common/crypto/random.hpp"

#include <sodium.h>

#include "common/crypto/sodium_ready.hpp"

namespace nimbrel::common::crypto {

RandomSource system_random() {
  return [](std::span<unsigned char> out) {
    if (!sodium_ready()) return false;
    randombytes_buf(out.data(), out.size());
    return true;
  };
}

}  // namespace nimbrel::common::crypto
