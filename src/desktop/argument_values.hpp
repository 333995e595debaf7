#pragma once
// Readers of single argument values, shared by the commands' typed decoders so that every
// command refuses a mistyped value with the same reason text.
#include <cstdint>
#include <string>
#include <string_view>

#include "common/json_reader.hpp"
#include "common/result.hpp"

namespace nimbrel::desktop {

// "invalid type: <json type>, expected <expected>".
std::string invalid_type(const common::Json& value, std::string_view expected);

// Only a JSON integer written without sign, fraction or exponent reads as unsigned.
common::Result<std::uint64_t> read_u64(const common::Json& value);

}  // namespace nimbrel::desktop
