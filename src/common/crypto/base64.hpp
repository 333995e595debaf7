#pragma once
// Standard Base64 (RFC 4648 alphabet with "+" and "/", padded with "=", no line breaks).
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::common::crypto {

std::string base64_encode(std::span<const unsigned char> bytes);

// Nothing unless the text is canonical: padding present and exact, leftover bits zero, no
// characters outside the alphabet (line breaks and spaces included). Constant-time in the data.
std::optional<std::vector<unsigned char>> base64_decode_strict(std::string_view text);

}  // namespace nimbrel::common::crypto
