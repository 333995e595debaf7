#pragma once
// Answers one page call through its WebKitScriptMessageReply. The reply may come from any
// thread: it is marshalled to the main loop, where WebKit wants it. An error reply rejects the
// page's Promise with an Error whose message is the text.
#include <atomic>
#include <string>

#include "common/secure_memory.hpp"
#include "desktop/invoke.hpp"

typedef struct _WebKitScriptMessageReply WebKitScriptMessageReply;
typedef struct _JSCContext JSCContext;
typedef struct _GBytes GBytes;

namespace nimbrel::desktop::gtk {

// An answer's text as the bytes handed to JavaScriptCore: the buffer stays ours and is wiped
// when the last reference to the bytes goes.
GBytes* answer_bytes(common::SecureString text);

class ScriptReply final : public Responder {
 public:
  // Takes its own references to the reply and to the context the answer is built in.
  ScriptReply(WebKitScriptMessageReply* reply, JSCContext* context, std::string command);
  // A call that was never answered is rejected rather than left to resolve as undefined.
  ~ScriptReply() override;
  ScriptReply(const ScriptReply&) = delete;
  ScriptReply& operator=(const ScriptReply&) = delete;

  void resolve(JsonText value) override;
  void reject(std::string text) override;

 private:
  void send(bool ok, common::SecureString text);
  std::atomic<bool> answered_{false};
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string command_;
};

}  // namespace nimbrel::desktop::gtk
