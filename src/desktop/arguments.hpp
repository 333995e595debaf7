#pragma once
// Strict decoding of named command arguments. A missing key or a value that does not decode
// refuses the call with "invalid args `K` for command `C`: <reason>"; nothing else happens.
#include <functional>
#include <string>
#include <string_view>

#include "common/json_reader.hpp"
#include "common/result.hpp"
#include "desktop/answer.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::desktop {

// Reads a value from its parsed JSON; the error is the decoder's reason.
template <class T>
using JsonDecoder = std::function<common::Result<T>(const common::Json&)>;

// The one refusal text for an argument that does not decode (also used by the desktop layers
// for arguments they cannot read at all).
std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason);

// A call's arguments from the JSON text of its `args` object, as the page sends them: the text
// must be one object with distinct names, none holding NUL; it is kept, and each member's text
// in it read by its decoder. The error is the refusal text.
common::Result<Arguments> read_arguments(common::SecureString text, std::string_view command);

// The argument's JSON value (any type), parsed with the strict reader.
Decoded<common::Json> json_arg(const Invoke& call, std::string_view key,
                               common::DuplicateKeys duplicates = common::DuplicateKeys::keep_last);

// A JSON string argument.
Decoded<std::string> string_arg(const Invoke& call, std::string_view key);

// A JSON string argument that carries a secret (passphrases, requests holding them): parsed and
// kept in wiped memory.
Decoded<common::SecureString> secret_string_arg(const Invoke& call, std::string_view key);

// A typed argument; duplicate keys are refused for typed documents.
template <class T>
Decoded<T> decoded_arg(const Invoke& call, std::string_view key, const JsonDecoder<T>& decode) {
  auto value = json_arg(call, key, common::DuplicateKeys::refuse);
  if (!value) return common::fail(value.error());
  auto decoded = decode(*value);
  if (!decoded) return common::fail(Rejection::refusal(invalid_args(key, call.command, decoded.error())));
  return std::move(decoded).value();
}

}  // namespace nimbrel::desktop
