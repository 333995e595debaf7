#pragma once
// Checks a minisign signature (the format of the `minisign` tool) with libsodium: Ed25519 over
// the message ("Ed", legacy) or over its BLAKE2b-512 ("ED", prehashed), and the global
// signature that binds the trusted comment to it.
#include <cstdint>
#include <span>
#include <string_view>

#include "common/result.hpp"

namespace nimbrel::common::crypto {

// public_key_base64: Base64 of the public-key file (as configured); signature_text: the .minisig
// file text. Both are parsed strictly: exact field lengths, at most one final line end, and "\n"
// line ends; as the tool does, a signature line may also end in "\r\n" (any other "\r" is
// refused), while the configured key takes "\n" only. Fails unless the key ids match and both
// the signature and the global signature verify.
common::Status verify_minisign(std::span<const std::uint8_t> message, std::string_view signature_text,
                               std::string_view public_key_base64);

}  // namespace nimbrel::common::crypto
