#pragma once
#include "lib/command.hpp"

namespace nimbrel::reminders {

// Replaces the pending reminder list with the page's list for `zone`, or refuses it whole.
lib::Answer replace_reminders(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::reminders
