#pragma once
// The command `logging_share_card`: the share card's SVG text, saved to a file the user picks
// when asked. No permission of the page admits it.
#include "desktop/answer.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::private_logging {

// The card text, or null when saving was asked for and the dialog was cancelled. Saving locks the
// tracker first, whatever follows.
desktop::Answer logging_share_card(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::private_logging
