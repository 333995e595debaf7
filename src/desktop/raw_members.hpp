#pragma once
// The members of a JSON object as the line wrote them. The harness hands each argument's own
// text to the decoders, so a test can send what they must refuse (a repeated key, -0, 1.0),
// which a parse and re-serialisation would have smoothed away.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel::desktop {

struct RawMember {
  std::string key;         // decoded
  std::string_view value;  // the value's text, as written
};

// The top-level members of `object_text`, which the strict JSON reader has already accepted
// as one object (surrounding whitespace allowed), in the order written, repeats included.
std::vector<RawMember> raw_members(std::string_view object_text);

}  // namespace nimbrel::desktop
