#pragma once
// The one strict JSON reader of the backend, a parser of our own. It refuses nesting deeper than
// 128 levels (a deeper value would parse and then overflow the stack of the writer), trailing
// text other than JSON white space, a byte-order mark, invalid UTF-8, and on request a key given
// twice in one object. Every text it reads may carry a secret: its strings are decoded into wiped
// memory (see secure_memory.hpp), and a refusal names the rule broken and the byte offset, never
// the text (a repeated key is named).
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "common/result.hpp"
#include "common/secure_memory.hpp"

namespace nimbrel::common {

using Json = nlohmann::json;

// `refuse_top_level` refuses a key repeated in the outermost object only; deeper objects keep the
// last value (a request envelope around a document).
enum class DuplicateKeys { keep_last, refuse, refuse_top_level };

struct JsonReadOptions {
  DuplicateKeys duplicates = DuplicateKeys::keep_last;
  std::size_t max_depth = 128;
};

inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses one JSON value; the error is a short human-readable reason.
Result<Json> read_json(std::string_view text, JsonReadOptions options = {});

// The same rules, building a value that lives in wiped memory (decrypted or secret documents),
// whose objects keep their keys in the order the text gave them.
Result<SecretJson> read_secret_json(std::string_view text, JsonReadOptions options = {});

// Checks that `text` is one value by the same rules without building it, and answers its type;
// for texts whose parts are read one by one afterwards.
Result<Json::value_t> check_json(std::string_view text, JsonReadOptions options = {});


}  // namespace nimbrel::common
