#include "common/crypto/sodium_ready.hpp"

#include <sodium.h>

namespace nimbrel::common::crypto {

bool sodium_ready() {
  // A function-local static is initialised exactly once even under concurrent first calls.
  static const bool ready = sodium_init() >= 0;
  return ready;
}

}  // namespace nimbrel::common::crypto
