#pragma once
// The application's facts for the desktop layer: identity, window "main", the asset origins and
// the page's security policy, the command allow-list, the embedded page and the drawn icon.
#include "desktop/context.hpp"

namespace nimbrel::lib {

// Product name, identifier, version and description of this build.
desktop::Identity identity();

// Builds the context of this build. Fails only when the embedded data are broken.
desktop::Context make_context();

}  // namespace nimbrel::lib
