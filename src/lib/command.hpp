#pragma once
// What every command answers: a JSON value, or one short error text (an error code, or the
// framework's refusal text for undecodable arguments or missing state).
#include <memory>
#include <string>
#include <string_view>

#include "common/json_reader.hpp"
#include "common/managed_state.hpp"
#include "common/result.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::lib {

using common::Json;
using desktop::JsonText;
using Answer = common::Result<JsonText>;

using CommandFn = Answer (*)(desktop::App&, const desktop::Invoke&);

// The managed state of type T, or the framework's refusal when it is not registered.
template <class T>
common::Result<std::shared_ptr<T>> managed(desktop::App& app, const desktop::Invoke& call, std::string_view type) {
  if (auto state = app.states.get<T>()) return state;
  return common::fail("state not managed for field `" + std::string(type) + "` on command `" + call.command +
                      "`; the application must register it before the first command");
}

}  // namespace nimbrel::lib
