#pragma once
// The two commands that move an encrypted export between the page and a file the user picks.
// Both require window "main" in front of the user.
#include <cstddef>

#include "desktop/answer.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::private_logging {

// The chosen ".nblog" file as Base64 (not decrypted here), or null when the dialog is cancelled.
desktop::Answer logging_read_backup(desktop::App& app, const desktop::Invoke& call);

// Writes the export the tracker has just made (and only that, once, within 300 s) to the chosen
// file: true when written, false when the dialog is cancelled.
desktop::Answer logging_save_backup(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::private_logging
