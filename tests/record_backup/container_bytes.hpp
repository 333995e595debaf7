#pragma once
// Hand-made export containers for the reader's tests.
#include <cstdint>
#include <string>
#include <vector>

#include "common/crypto/base64.hpp"

namespace nimbrel::record_backup {

// The 11 header bytes with the given version bytes, then `rest` bytes of filler.
inline std::vector<unsigned char> container_with(std::size_t total, std::uint8_t b8 = 0x01, std::uint8_t b9 = 0x03,
                                                 std::uint8_t b10 = 0x01) {
  std::vector<unsigned char> bytes = {'N', 'B', 'R', 'L', 'L', 'O', 'G', 0x00, b8, b9, b10};
  bytes.resize(total, 0xc5);
  return bytes;
}

}  // namespace nimbrel::record_backup
