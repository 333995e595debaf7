/*
 * Turns a backend event into a script call on the page's event hub and runs it in the matching web
 * views. Callers build the script on their own thread, and `post` queues it to the main loop.
 * There, each registered window that is alive, matches the label if one was given, and listens to
 * the event gets the script evaluated.
 */
#include "desktop/gtk/page_events.hpp"

#include <webkit2/webkit2.h>

#include "common/shared_facts.hpp"
#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {

// `dump` throws on invalid UTF-8 in the payload, so the exception turns into nothing and the event
// is dropped.
std::optional<std::string> event_script(std::string_view event, const Json& payload) {
  try {
    return event_script_text(event, payload.dump());
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

std::optional<std::string> event_script_text(std::string_view event, std::string_view payload_json) {
  try {
    // The event name as a JSON string literal keeps quotes and newlines in it harmless.
    const std::string hook = "window." + std::string(common::facts::kEventHook);
    // The `hook &&` guard makes the script do nothing on a page that has no hook.
    return hook + " && " + hook + ".dispatch(" + Json(std::string(event)).dump() + ", " + std::string(payload_json) + ")";
  } catch (const Json::exception&) {
    return std::nullopt;
  }
}

void PageEvents::emit_all(std::string_view event, const Json& payload) { emit(std::nullopt, event, payload); }

void PageEvents::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  emit(std::string(label), event, payload);
}

void PageEvents::emit_text_to(std::string_view label, std::string_view event, std::string_view payload_json) {
  auto script = event_script_text(event, payload_json);
  if (!script) return;
  // The payload text goes into the script as given, without being parsed.
  post(std::string(label), event, std::move(*script));
}

void PageEvents::emit(std::optional<std::string> label, std::string_view event, const Json& payload) {
  auto script = event_script(event, payload);
  if (!script) return;
  post(std::move(label), event, std::move(*script));
}

void PageEvents::post(std::optional<std::string> label, std::string_view event, std::string script) {
  // The lambda captures `this`, so this PageEvents must outlive every task it has posted.
  post_to_main([this, label = std::move(label), name = std::string(event), script = std::move(script)] {
    for (const auto& window : windows_.all()) {
      // A missing label means every window.
      if (!window->alive() || (label && window->label() != *label)) continue;
      if (!window->listened_events().contains(name)) continue;
      // Passing no callback discards the script's result.
      webkit_web_view_evaluate_javascript(window->view(), script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                          nullptr, nullptr, nullptr, nullptr);
    }
  });
}

}  // namespace nimbrel::desktop::gtk
