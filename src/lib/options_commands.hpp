#pragma once
#include "desktop/answer.hpp"

namespace nimbrel::lib {

// The desktop options, with autostart as the launch-at-login facility reports it now.
desktop::Answer desktop_options(desktop::App& app, const desktop::Invoke& call);

// Sets all three options: launch at login, the pending reminders (emptied when notifications are
// off), the stored row, then the flags. Earlier steps stay when a later one fails.
desktop::Answer set_desktop_options(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::lib
