/*
 * Turns each script message from the page into an answered call. handle reads the command name and
 * builds an Invoke whose responder replies through the WebKit message reply. It then checks the
 * command against the context's permissions and reads the arguments within the context's limit. It
 * tries the framework's own commands first and the application's invoke handler after them; a call
 * neither takes is rejected as "not found". answer_framework_command parses its arguments here on
 * the main thread and replies through the same shared responder; for notification permission that
 * reply can come later, from a service probe.
 */
#include "desktop/gtk/bridge.hpp"

#include <webkit2/webkit2.h>

#include <algorithm>
#include <utility>

#include "desktop/arguments.hpp"
#include "desktop/gtk/notifications.hpp"
#include "desktop/gtk/page_call.hpp"
#include "desktop/gtk/page_origin.hpp"
#include "desktop/gtk/script_reply.hpp"

namespace nimbrel::desktop::gtk {
namespace {

namespace fc = framework_command;

// The argument `key` read with the one JSON reader and checked by `accepts`.
std::optional<Json> framework_arg(const Invoke& call, std::string_view key, bool (Json::*accepts)() const noexcept,
                                  std::string_view expected) {
  auto text = call.args.find(key);
  if (!text) {
    call.responder->reject(invalid_args(key, call.command, "missing"));
    return std::nullopt;
  }
  auto value = common::read_json(*text);
  // `accepts` is a Json predicate called through a pointer to member. Unparsable text fails the
  // same way as a wrong type: set_fullscreen with {"fullscreen": 1} is rejected with "expected a
  // boolean".
  if (!value || !((*value).*accepts)()) {
    call.responder->reject(invalid_args(key, call.command, "expected " + std::string(expected)));
    return std::nullopt;
  }
  return std::move(*value);
}

}  // namespace

void Bridge::handle(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  // The longest allowed name is passed to call_command as a length bound; a longer name could
  // never be admitted anyway. With an empty allow-list the bound is 0.
  std::size_t longest = 0;
  for (const auto& name : app_.context.allowed_commands) longest = std::max(longest, name.size());
  auto command = call_command(message, longest);
  if (!command) {
    // No responder exists before a command is known, so this error goes straight to the WebKit
    // reply.
    webkit_script_message_reply_return_error_message(reply, command.error().c_str());
    return;
  }
  // The responder is shared, so a reply captured in a lambda (the notification probe) keeps it
  // alive after handle returns.
  Invoke call{.command = *command,
              .args = {},
              .window_label = window.label(),
              .responder = std::make_shared<ScriptReply>(reply, jsc_value_get_context(message), *command)};
  // Permission first: a refused call is not even decoded.
  if (!command_admitted(app_.context, call.command, call.window_label, page_origin(window.uri()))) {
    call.responder->reject("command " + call.command + " not allowed");
    return;
  }
  // Arguments are read only after admission, capped at max_arguments_chars; that cap defaults to
  // SIZE_MAX.
  auto args = call_arguments(message, call.command, app_.context.max_arguments_chars);
  if (!args) {
    call.responder->reject(args.error());
    return;
  }
  call.args = std::move(*args);
  // Framework commands take precedence, so the application handler never sees them. They still
  // need a place in the allow-list, because admission ran first.
  if (answer_framework_command(window, call)) return;
  // A missing handler and a handler that answers false lead to the same refusal.
  if (!handler_ || !handler_(app_, call)) call.responder->reject("command " + call.command + " not found");
}

bool Bridge::answer_framework_command(WebWindow& window, Invoke& call) {
  const std::string_view name = call.command;
  // A copy of the shared responder, so the notification lambda can own it independently of `call`.
  auto responder = call.responder;
  const bool ours = name == fc::listen || name == fc::unlisten || name == fc::notification_permission ||
                    name == fc::request_notification_permission || name == fc::is_fullscreen ||
                    name == fc::set_fullscreen;
  if (!ours) return false;
  // Small texts, read here on the main thread where these commands run.
  if (auto text = call.args.take_unread()) {
    auto read = read_arguments(std::move(*text), call.command);
    if (!read) {
      responder->reject(read.error());
      return true;
    }
    call.args = std::move(*read);
  }
  // Both commands edit the window's set of event names and resolve null whether or not the set
  // changed.
  if (name == fc::listen || name == fc::unlisten) {
    auto event = framework_arg(call, "event", &Json::is_string, "a string");
    if (!event) return true;
    if (name == fc::listen) {
      window.listened_events().insert(event->get<std::string>());
    } else {
      window.listened_events().erase(event->get<std::string>());
    }
    responder->resolve({"null"});
  } else if (name == fc::notification_permission || name == fc::request_notification_permission) {
    // The request form answers a word and the query form a boolean: a reachable service gives
    // "granted" or true respectively.
    const bool as_word = name == fc::request_notification_permission;
    auto answer = [responder, as_word](bool reachable) {
      if (as_word) {
        responder->resolve({reachable ? "\"granted\"" : "\"denied\""});
      } else {
        responder->resolve({reachable ? "true" : "false"});
      }
    };
    // There is no permission to ask for here: notifications work when a service answers.
    if (notifications_) {
      // `answer` holds the responder by value, so it can still reply if the probe calls it after
      // this method returns.
      probe_notification_service(answer);
    } else {
      // Without the notification plug-in, the answer is false or "denied" at once.
      answer(false);
    }
  } else if (name == fc::is_fullscreen) {
    responder->resolve({window.fullscreen() ? "true" : "false"});
  } else if (name == fc::set_fullscreen) {
    auto on = framework_arg(call, "fullscreen", &Json::is_boolean, "a boolean");
    if (!on) return true;
    window.set_fullscreen(on->get<bool>());
    responder->resolve({"null"});
  } else {
    return false;
  }
  return true;
}

}  // namespace nimbrel::desktop::gtk
