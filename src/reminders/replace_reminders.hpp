#pragma once
#include "desktop/answer.hpp"

namespace nimbrel::reminders {

// Replaces the pending reminder list with the page's list for `zone`, or refuses it whole.
desktop::Answer replace_reminders(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::reminders
