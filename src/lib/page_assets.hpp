#pragma once
// The embedded page, as the build generates it from the page build (web/scripts/embed-assets.mjs
// writes the definition into the framework's namespace).
#include <span>

#include "desktop/context.hpp"

namespace nimbrel::desktop {

std::span<const EmbeddedAsset> embedded_assets();

}  // namespace nimbrel::desktop
