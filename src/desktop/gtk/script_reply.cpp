#include "desktop/gtk/script_reply.hpp"

#include <webkit2/webkit2.h>

#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {

ScriptReply::ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string command)
    : reply_(webkit_script_message_reply_ref(reply)),
      context_(JSC_CONTEXT(g_object_ref(context))),
      command_(std::move(command)) {}

ScriptReply::~ScriptReply() {
  if (!answered_.exchange(true)) send(false, common::SecureString("command " + command_ + " was not answered"));
}

void ScriptReply::resolve(JsonText value) {
  if (answered_.exchange(true)) return;
  send(true, std::move(value.text));
}

void ScriptReply::reject(std::string text) {
  if (answered_.exchange(true)) return;
  send(false, common::SecureString(text));
}

// Hands both references to the main loop, which answers and drops them there: WebKit and
// JavaScriptCore objects are not to be touched from other threads.
// The answer's text stays in wiped memory until it is handed to JavaScriptCore; what the engine
// copies from there is beyond our reach.
void ScriptReply::send(bool ok, common::SecureString text) {
  auto* reply = reply_;
  auto* context = context_;
  reply_ = nullptr;
  context_ = nullptr;
  post_to_main([reply, context, ok, text = std::move(text)] {
    if (ok) {
      // The answer's JSON text itself: the page parses it, so it holds exactly what was written.
      g_autoptr(GBytes) bytes = g_bytes_new(text.data(), text.size());
      g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(context, bytes);
      webkit_script_message_reply_return_value(reply, value);
    } else {
      webkit_script_message_reply_return_error_message(reply, text.c_str());
    }
    webkit_script_message_reply_unref(reply);
    g_object_unref(context);
  });
}

}  // namespace nimbrel::desktop::gtk
