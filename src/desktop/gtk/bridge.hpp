#pragma once
// The command bridge: checks each page call against the context's permissions, answers the six
// framework commands itself and hands every other call to the application's invoke handler.
#include <functional>

#include "desktop/app.hpp"
#include "desktop/framework.hpp"
#include "desktop/gtk/web_window.hpp"

namespace nimbrel::desktop::gtk {

class Bridge {
 public:
  // `app` and `handler` outlive the bridge; `notifications` tells whether the notification
  // facility was registered.
  Bridge(App& app, const InvokeHandler& handler, bool notifications)
      : app_(app), handler_(handler), notifications_(notifications) {}

  // Main loop only.
  void handle(WebWindow& window, JSCValue* message, WebKitScriptMessageReply* reply);

 private:
  // Answers whether the command is one of the framework's own.
  bool answer_framework_command(WebWindow& window, Invoke& call);

  App& app_;
  const InvokeHandler& handler_;
  bool notifications_;
};

}  // namespace nimbrel::desktop::gtk
