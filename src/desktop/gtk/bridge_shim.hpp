#pragma once
// The page's way to the command handler. The handler lives in a script world of its own and the
// script that reaches it is injected into the top frame only, so no inner frame (about:blank,
// srcdoc, sandboxed) can post a command. The page dispatches the call event on its document with
// `{id, cmd, args}` (`args` the JSON text of the arguments); the script cancels it to show that it
// took the call and answers with the answer event `{id, ok, value}` (`value` the answer's JSON
// text) or `{id, ok: false, error}` (the code or refusal text).
typedef struct _WebKitUserScript WebKitUserScript;

namespace nimbrel::desktop::gtk {

// A new reference.
WebKitUserScript* bridge_shim_script();

}  // namespace nimbrel::desktop::gtk
