#pragma once
// The application's command dispatcher: recognises the command names, runs the inline ones on
// the delivering thread and spawns the others on the task pool.
#include <span>
#include <string_view>

#include "desktop/app.hpp"
#include "desktop/invoke.hpp"
#include "lib/command.hpp"

namespace nimbrel::lib {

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

// Every command the application answers.
std::span<const CommandEntry> command_table();

// Answers whether the call was handled; a call that is not handled goes back to the desktop layer,
// which refuses it with its own message.
bool invoke_handler(desktop::App& app, desktop::Invoke& call);

}  // namespace nimbrel::lib
