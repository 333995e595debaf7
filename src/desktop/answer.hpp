#pragma once
// What every command answers: a JSON value, or a rejection. A rejection is an error code, or the
// framework's own refusal text (undecodable arguments, missing state); a code becomes its text
// only when the page is answered.
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "common/error_code.hpp"
#include "common/json_reader.hpp"
#include "common/managed_state.hpp"
#include "common/result.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::desktop {

class Rejection {
 public:
  Rejection(common::Code code) : reason_(code) {}  // NOLINT: every code is a rejection
  // The framework's refusal text; named, so that no code can be spelt as a text.
  static Rejection refusal(std::string text) { return Rejection(std::move(text)); }

  // The code, or nothing for a refusal text.
  const common::Code* code() const { return std::get_if<common::Code>(&reason_); }
  // What the page sees.
  std::string text() const {
    if (const auto* code = std::get_if<common::Code>(&reason_)) return std::string(common::code_text(*code));
    return std::get<std::string>(reason_);
  }

  friend bool operator==(const Rejection& rejection, std::string_view text) { return rejection.text() == text; }
  friend bool operator==(const Rejection& rejection, common::Code code) {
    return rejection.code() != nullptr && *rejection.code() == code;
  }
  friend std::ostream& operator<<(std::ostream& out, const Rejection& rejection) { return out << rejection.text(); }

 private:
  explicit Rejection(std::string text) : reason_(std::move(text)) {}
  std::variant<common::Code, std::string> reason_;
};

using Answer = common::Result<JsonText, Rejection>;
template <class T>
using Decoded = common::Result<T, Rejection>;

using CommandFn = Answer (*)(App&, const Invoke&);

// The managed state of type T, or the framework's refusal when it is not registered.
template <class T>
Decoded<std::shared_ptr<T>> managed(App& app, const Invoke& call, std::string_view type) {
  if (auto state = app.states.get<T>()) return state;
  return common::fail(Rejection::refusal("state not managed for field `" + std::string(type) + "` on command `" +
                                         call.command + "`; the application must register it before the first command"));
}

}  // namespace nimbrel::desktop
