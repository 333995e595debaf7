/*
 * Decodes the page's update request from the call's "request" argument. The op name is looked up
 * in kOps. Status, check and cancel return at once with no token, while download and install must
 * carry exactly "op" and a string "token". Each refusal is a reason text handed to
 * desktop::decoded_arg.
 */
#include "desktop_updates/update_request.hpp"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>

#include "desktop/arguments.hpp"

namespace nimbrel::desktop_updates {
namespace {

using common::Json;

constexpr std::array<std::pair<std::string_view, Op>, 5> kOps{{
    {"status", Op::status},
    {"check", Op::check},
    {"download", Op::download},
    {"install", Op::install},
    {"cancel", Op::cancel},
}};

common::Result<UpdateRequest> decode(const Json& json) {
  if (!json.is_object()) return common::fail("expected an object with an \"op\"");
  auto op_member = json.find("op");
  if (op_member == json.end() || !op_member->is_string()) return common::fail("missing field `op`");
  const auto& name = op_member->get_ref<const std::string&>();
  // A linear search over five entries; the op name must match exactly, case included.
  const auto* known = std::find_if(kOps.begin(), kOps.end(), [&](const auto& entry) { return entry.first == name; });
  if (known == kOps.end()) return common::fail("unknown variant `" + name + "`");

  UpdateRequest request{.op = known->second, .token = std::nullopt};
  // Ops that take no token ignore all other keys, even a "token".
  if (request.op != Op::download && request.op != Op::install) return request;
  // Extra keys are checked before the token's presence, so an unknown key is reported even when
  // "token" is also missing.
  for (const auto& [key, value] : json.items()) {
    if (key != "op" && key != "token") return common::fail("unknown field `" + key + "`, expected `token`");
  }
  auto token = json.find("token");
  if (token == json.end()) return common::fail("missing field `token`");
  if (!token->is_string()) return common::fail("invalid type: expected a string for `token`");
  // The token is copied as given; an empty string is accepted.
  request.token = token->get<std::string>();
  return request;
}

}  // namespace

desktop::Decoded<UpdateRequest> read_update_request(const desktop::Invoke& call) {
  return desktop::decoded_arg<UpdateRequest>(call, "request", decode);
}

}  // namespace nimbrel::desktop_updates
