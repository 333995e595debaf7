#pragma once
#include <string>
#include <string_view>

namespace nimbrel::desktop::gtk {

// The origin "scheme://host[:port]" of a page URI, or empty for a URI that cannot be parsed or
// that carries user information (never one of the application's own pages).
std::string page_origin(std::string_view uri);

}  // namespace nimbrel::desktop::gtk
