/*
 * Builds and reads command arguments. read_arguments checks the page's args text once as a whole
 * object, refusing duplicate top-level names, and keeps for each member its name and the offset
 * and length of its value inside the kept text. The per-argument readers then find one member's
 * text through call.args, parse only that text, and turn every failure into a refusal worded by
 * invalid_args.
 */
#include "desktop/arguments.hpp"

#include "desktop/raw_members.hpp"

namespace nimbrel::desktop {
namespace {

Rejection missing(const Invoke& call, std::string_view key) {
  return Rejection::refusal(
      invalid_args(key, call.command, "command " + call.command + " missing required key " + std::string(key)));
}

Rejection not_a_string(const Invoke& call, std::string_view key, std::string_view type) {
  return Rejection::refusal(
      invalid_args(key, call.command, "invalid type: " + std::string(type) + ", expected a string"));
}

}  // namespace

std::string invalid_args(std::string_view key, std::string_view command, std::string_view reason) {
  return "invalid args `" + std::string(key) + "` for command `" + std::string(command) + "`: " + std::string(reason);
}

common::Result<Arguments> read_arguments(common::SecureString text, std::string_view command) {
  const auto refused = [&](std::string_view reason) {
    return common::fail("invalid args for command `" + std::string(command) + "`: " + std::string(reason));
  };
  // Checked without building it, since each decoder reads its member again (in wiped memory: the
  // members may carry passphrases). One level more than a single argument may nest, since the
  // object itself is a level.
  auto whole = common::check_json(text, {.duplicates = common::DuplicateKeys::refuse_top_level,
                                         .max_depth = common::kMaxJsonDepth + 1});
  if (!whole) return refused(whole.error());
  // A text that parses but is an array or a scalar is refused here.
  if (*whole != common::Json::value_t::object) return refused("expected the JSON text of an object");
  std::vector<ArgumentSpan> members;
  for (auto& member : raw_members(text)) {
    // One bad name refuses the whole call before any span is kept.
    if (member.key.find('\0') != std::string::npos) return refused("an argument name holds NUL");
    // The value is a view into text, so its offset is a pointer difference: in {"a":1} the value
    // "1" sits at offset 5 with size 1; offsets do not depend on where the text's buffer lives
    // after the move.
    members.push_back({std::move(member.key), static_cast<std::size_t>(member.value.data() - text.data()),
                       member.value.size()});
  }
  return Arguments(std::move(text), std::move(members));
}

Decoded<common::Json> json_arg(const Invoke& call, std::string_view key, common::DuplicateKeys duplicates) {
  auto text = call.args.find(key);
  // A missing key is refused as "command C missing required key K", wrapped in the invalid-args
  // wording.
  if (!text) return common::fail(missing(call, key));
  auto value = common::read_json(*text, {.duplicates = duplicates});
  if (!value) return common::fail(Rejection::refusal(invalid_args(key, call.command, value.error())));
  return std::move(value).value();
}

Decoded<std::string> string_arg(const Invoke& call, std::string_view key) {
  auto value = json_arg(call, key);
  if (!value) return common::fail(value.error());
  if (!value->is_string()) return common::fail(not_a_string(call, key, value->type_name()));
  return std::move(value->get_ref<std::string&>());  // a backup's text may be 44 MB
}

Decoded<common::SecureString> secret_string_arg(const Invoke& call, std::string_view key) {
  auto text = call.args.find(key);
  if (!text) return common::fail(missing(call, key));
  // The secret reader takes no duplicates option, unlike json_arg.
  auto value = common::read_secret_json(*text);
  if (!value) return common::fail(Rejection::refusal(invalid_args(key, call.command, value.error())));
  if (!value->is_string()) return common::fail(not_a_string(call, key, value->type_name()));
  return std::move(value->get_ref<common::SecureString&>());
}

}  // namespace nimbrel::desktop
