/*
 * Reduces a URI to its scheme, host and explicit port through GLib's parser.
 */
#include "desktop/gtk/page_origin.hpp"

#include <glib.h>

namespace nimbrel::desktop::gtk {

std::string page_origin(std::string_view uri) {
  const std::string text(uri);
  // With a NUL in it, `c_str` would cut the URI short.
  if (text.find('\0') != std::string::npos) return {};
  g_autoptr(GUri) parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return {};
  const char* host = g_uri_get_host(parsed);
  if (g_uri_get_userinfo(parsed) != nullptr || host == nullptr || host[0] == '\0') return {};
  std::string origin = std::string(g_uri_get_scheme(parsed)) + "://" + host;
  if (g_uri_get_port(parsed) != -1) origin += ":" + std::to_string(g_uri_get_port(parsed));
  return origin;
}

}  // namespace nimbrel::desktop::gtk
