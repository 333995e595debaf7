#pragma once
// The one row of the records database: tokens, and the sealed columns when records are enrolled.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace nimbrel::logging_service {

inline constexpr std::size_t kTokenChars = 36;
inline constexpr std::size_t kMaxRecordsTextBytes = 33'554'432;
inline constexpr std::size_t kMaxCiphertextBytes = kMaxRecordsTextBytes + 16;

struct Sealed {
  std::array<unsigned char, 16> salt;
  std::array<unsigned char, 24> nonce;
  std::vector<unsigned char> ciphertext;  // the encrypted document followed by its 16-byte tag
};

struct VaultMeta {
  std::string revision;
  std::string epoch;
  std::optional<Sealed> sealed;  // absent while the tracker is off
};

}  // namespace nimbrel::logging_service
