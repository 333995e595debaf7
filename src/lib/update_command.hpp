#pragma once
#include "desktop/answer.hpp"
#include "desktop/app.hpp"
#include "desktop/invoke.hpp"

namespace nimbrel::lib {

// `desktop_update`: the update flow over the real network, the linked update configuration and
// the running bundle; an install locks the tracker first.
desktop::Answer desktop_update(desktop::App& app, const desktop::Invoke& call);

}  // namespace nimbrel::lib
