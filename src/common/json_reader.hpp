#pragma once
// The one strict JSON reader of the backend. It refuses nesting deeper than 128 levels (a deeper
// value would parse and then overflow the stack of the writer), trailing text other than JSON
// white space, invalid UTF-8, and on request a key given twice in one object.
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

enum class DuplicateKeys { keep_last, refuse };

struct JsonReadOptions {
  DuplicateKeys duplicates = DuplicateKeys::keep_last;
  std::size_t max_depth = 128;
};

inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses one JSON value; the error is a short human-readable reason.
Result<Json> read_json(std::string_view text, JsonReadOptions options = {});

// The same rules, building a value that lives in wiped memory (decrypted or secret documents).
Result<SecretJson> read_secret_json(std::string_view text, JsonReadOptions options = {});

// One member of an object read by read_json_members.
struct JsonMember {
  std::string name;
  Json value;
  // The first key given twice inside the value, which kept its last value; a reader that
  // refuses repeated keys refuses the member by it.
  std::optional<std::string> repeated_key;
};

struct JsonMembersError {
  std::string member;  // the member being read, empty when the fault is outside every member
  std::string reason;
};

// Reads a JSON object in one pass, each member value as if it were a text of its own (its depth
// counts from the value, repeated keys are noted rather than refused), so that every reader of
// a member can apply its own rules. A member name given twice is refused.
Result<std::vector<JsonMember>, JsonMembersError> read_json_members(std::string_view text,
                                                                    std::size_t max_depth = kMaxJsonDepth);


}  // namespace nimbrel::common
