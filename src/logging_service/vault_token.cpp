/*
 * Draws 16 random bytes and writes them as 36 characters of hex digits with dashes.
 */
#include "logging_service/vault_token.hpp"

#include <array>

namespace nimbrel::logging_service {

common::Result<std::string, common::Code> fresh_token(const common::crypto::RandomSource& random) {
  std::array<unsigned char, 16> bytes{};
  if (!random(bytes)) return common::fail(common::Code::unavailable);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  token.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Dashes go before bytes 4, 6, 8 and 10: 32 digits plus 4 dashes give 36 characters. For
    // example, byte 0xa7 becomes "a7".
    if (i == 4 || i == 6 || i == 8 || i == 10) token += '-';
    token += kDigits[bytes[i] >> 4];
    token += kDigits[bytes[i] & 0x0f];
  }
  return token;
}

}  // namespace nimbrel::logging_service
