#pragma once
// The command `logging_convert_legacy`: turns a legacy history backup the user picks into an
// encrypted tracker export under a passphrase typed for the purpose. It writes nothing and keeps
// no state; the page previews and restores the answered text.
#include "desktop/answer.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::private_logging {

// The export text, null when the dialog is cancelled. Runs on the blocking pool (dialog, key
// derivation).
desktop::Answer logging_convert_legacy(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::private_logging
