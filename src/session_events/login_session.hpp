#pragma once
// Finds the logind session this process belongs to.
#include <gio/gio.h>

#include <string>

#include "common/result.hpp"

namespace nimbrel::session_events {

inline constexpr const char* kLogind = "org.freedesktop.login1";

// The object path of our session: logind's answer for our process, else for XDG_SESSION_ID (a
// process started outside the session's scope, by a user service for instance, has no session of
// its own). The error is logind's last answer.
common::Result<std::string> find_login_session(GDBusConnection* system_bus);

}  // namespace nimbrel::session_events
