#pragma once
#include "desktop/context.hpp"

namespace nimbrel::lib {

// The 32 by 32 RGBA window and tray icon (a dial with the eating window marked on it), decoded
// from the embedded PNG; empty if that cannot be read.
desktop::Icon default_icon();

}  // namespace nimbrel::lib
