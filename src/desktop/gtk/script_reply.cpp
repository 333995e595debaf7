#include "desktop/gtk/script_reply.hpp"

#include <webkit2/webkit2.h>

#include "desktop/gtk/main_loop.hpp"

namespace nimbrel::desktop::gtk {
namespace {

// The answer's bytes are handed to JavaScriptCore in our own buffer, which it releases through
// this when done with them: the string's destructor wipes them.
void release_answer(gpointer text) { delete static_cast<common::SecureString*>(text); }

}  // namespace

GBytes* answer_bytes(common::SecureString text) {
  auto* held = new common::SecureString(std::move(text));
  return g_bytes_new_with_free_func(held->data(), held->size(), release_answer, held);
}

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
// The answer's text stays in wiped memory until JavaScriptCore releases it; what the engine
// copies from there into its own heap is beyond our reach.
void ScriptReply::send(bool ok, common::SecureString text) {
  auto* reply = reply_;
  auto* context = context_;
  reply_ = nullptr;
  context_ = nullptr;
  post_to_main([reply, context, ok, text = std::move(text)]() mutable {
    if (ok) {
      // The answer's JSON text itself: the page parses it, so it holds exactly what was written.
      g_autoptr(GBytes) bytes = answer_bytes(std::move(text));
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
