#pragma once
// The random source is injected so that tests can make it fail or repeat.
#include <functional>
#include <span>

namespace nimbrel::common::crypto {

// Fills the whole span, or answers false.
using RandomSource = std::function<bool(std::span<unsigned char>)>;

// The operating system's cryptographic generator, through libsodium.
RandomSource system_random();

}  // namespace nimbrel::common::crypto
