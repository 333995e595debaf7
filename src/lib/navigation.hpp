#pragma once
// The navigation filter "local-navigation": the web view never leaves the embedded origin.
#include <string_view>

#include "desktop/context.hpp"

namespace nimbrel::lib {

// Allows only the asset scheme at host "localhost" without a port, and http(s) at the scheme's
// local alias where the desktop layer serves one; never a URL that carries credentials.
bool allow_navigation(const desktop::AssetOrigins& origins, std::string_view url);

}  // namespace nimbrel::lib
