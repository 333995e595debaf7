/*
 * Builds the user script that carries a call from the page's call event to the message handler and
 * sends the outcome back as the answer event. shim_source splices the shared names into the script
 * text. bridge_shim_script places that script in its own script world, in the top frame only, at
 * document start, so the listener is in place before any page script runs.
 */
#include "desktop/gtk/bridge_shim.hpp"

#include <string>

#include <webkit2/webkit2.h>

#include "common/shared_facts.hpp"

namespace nimbrel::desktop::gtk {
namespace {

namespace facts = common::facts;

// The answer and call cross between the worlds as clones, so only plain strings and numbers
// travel; the page's own objects never reach this world.
std::string shim_source() {
  // A detail that is not an object, or whose cmd or args is not a string, leaves the event
  // uncancelled; that tells the page the call was not taken. The id is echoed back unchecked.
  return R"JS((() => {
  "use strict";
  const handler = window.webkit.messageHandlers[")JS" +
         std::string(facts::kMessageHandler) + R"JS("];
  const answer = (detail) => document.dispatchEvent(new CustomEvent(")JS" + std::string(facts::kAnswerEvent) +
         R"JS(", { detail }));
  document.addEventListener(")JS" + std::string(facts::kCallEvent) + R"JS(", (event) => {
    const call = event.detail;
    if (call === null || typeof call !== "object" || typeof call.cmd !== "string" || typeof call.args !== "string") {
      return;
    }
    event.preventDefault();
    const id = call.id;
    handler.postMessage({ cmd: call.cmd, args: call.args }).then(
      (value) => answer({ id, ok: true, value }),
      (error) => answer({ id, ok: false, error: error instanceof Error ? error.message : String(error) }),
    );
  });
})();
)JS";
}

}  // namespace

WebKitUserScript* bridge_shim_script() {
  const std::string world(facts::kScriptWorld);
  return webkit_user_script_new_for_world(shim_source().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world.c_str(), nullptr,
                                          nullptr);
}

}  // namespace nimbrel::desktop::gtk
