#pragma once
// The command dispatcher of the framework: finds a call's entry in the application's command
// table, runs inline entries on the delivering thread and spawns the others on the task pool.
#include <span>
#include <string_view>

#include "desktop/answer.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::desktop {

enum class Run {
  inline_call,  // answered before the dispatcher returns
  task,         // spawned on the task pool
  blocking,     // spawned on the pool for blocking work
};

struct CommandEntry {
  std::string_view name;
  Run run;
  CommandFn fn;
};

// Runs one command and answers its caller exactly once. An exception thrown by the command is
// answered "failed" and logged as one line on standard error; it never reaches the caller's
// thread.
void answer_call(App& app, CommandFn fn, const Invoke& call);

// Answers whether the table names the call; a call that is not handled goes back to the desktop
// layer, which refuses it with its own message. Arguments that came unread are read where the
// command runs (on the pool for a spawned one); a text that does not read is refused there.
bool dispatch(std::span<const CommandEntry> table, App& app, Invoke& call);

}  // namespace nimbrel::desktop
