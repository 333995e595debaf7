#pragma once
// The application's command table and the invoke handler the desktop layer calls.
#include <span>

#include "desktop/app.hpp"
#include "desktop/commands.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::lib {

// Every command the application answers.
std::span<const desktop::CommandEntry> command_table();

// Answers whether the call was handled; a call that is not handled goes back to the desktop layer,
// which refuses it with its own message.
bool invoke_handler(desktop::App& app, desktop::Invoke& call);

}  // namespace nimbrel::lib
