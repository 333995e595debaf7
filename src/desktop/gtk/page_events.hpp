#pragma once
// Events from the backend to the pages: a script call evaluated in each web view whose page
// listens to the event. Always posted to the main loop, so an emitter may hold its own locks.
#include <optional>
#include <string>
#include <string_view>

#include "desktop/gtk/window_registry.hpp"
#include "desktop/ports.hpp"

namespace nimbrel::desktop::gtk {

// The script that hands one event to the page's event hub; nothing when the name or payload
// cannot be written as JSON (invalid UTF-8).
std::optional<std::string> event_script(std::string_view event, const Json& payload);
// The same with a payload that is already JSON text.
std::optional<std::string> event_script_text(std::string_view event, std::string_view payload_json);

class PageEvents final : public Events {
 public:
  explicit PageEvents(WindowRegistry& windows) : windows_(windows) {}
  void emit_all(std::string_view event, const Json& payload) override;
  void emit_to(std::string_view label, std::string_view event, const Json& payload) override;
  void emit_text_to(std::string_view label, std::string_view event, std::string_view payload_json) override;

 private:
  void emit(std::optional<std::string> label, std::string_view event, const Json& payload);
  void post(std::optional<std::string> label, std::string_view event, std::string script);
  WindowRegistry& windows_;
};

}  // namespace nimbrel::desktop::gtk
