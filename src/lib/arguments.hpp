#pragma once
// Strict decoding of named command arguments. A missing key or a value that does not decode
// refuses the call with "invalid args `K` for command `C`: <reason>"; nothing else happens.
#include <functional>
#include <string>
#include <string_view>

#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::lib {

// Reads a value from its parsed JSON; the error is the decoder's reason.
template <class T>
using JsonDecoder = std::function<common::Result<T>(const common::Json&)>;

// The argument's JSON value (any type), parsed with the strict reader.
common::Result<common::Json> json_arg(const desktop::Invoke& call, std::string_view key,
                                      common::DuplicateKeys duplicates = common::DuplicateKeys::keep_last);

// A JSON string argument.
common::Result<std::string> string_arg(const desktop::Invoke& call, std::string_view key);

// A typed argument; duplicate keys are refused for typed documents.
template <class T>
common::Result<T> decoded_arg(const desktop::Invoke& call, std::string_view key, const JsonDecoder<T>& decode);

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

template <class T>
common::Result<T> decoded_arg(const desktop::Invoke& call, std::string_view key, const JsonDecoder<T>& decode) {
  auto value = json_arg(call, key, common::DuplicateKeys::refuse);
  if (!value) return common::fail(value.error());
  auto decoded = decode(*value);
  if (!decoded) return common::fail(invalid_args(key, call.command, decoded.error()));
  return decoded;
}

}  // namespace nimbrel::lib
