#pragma once
// Locking the tracker from outside the page: a window closing or going away, a page load in
// window "main", the computer or its screens going to sleep, the session switched away, a share
// card being saved, an update about to install.
#include <string_view>

#include "desktop/app.hpp"

namespace nimbrel::private_logging {

inline constexpr std::string_view kInvalidatedEvent = "logging-invalidated";

// Advances the tracker's generation, so every request accepted before now answers "locked",
// tells the pages, and locks the vault on a short-lived thread of its own: callable from any
// thread, it never waits for the tracker's lock. A later invalidation supersedes an earlier one
// whose thread has not run yet. Once locked, that thread tells the session watch, if any, with
// the tracker's lock still held.
void invalidate_private_logging(desktop::App& app);

}  // namespace nimbrel::private_logging
