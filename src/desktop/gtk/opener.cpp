/*
 * Checks that a URL is a well-formed URI, then launches the default handler through GIO, returning
 * a failed Status for either failure.
 */
#include "desktop/gtk/opener.hpp"

#include <gio/gio.h>

#include <string>

namespace nimbrel::desktop::gtk {

Status GioOpener::open_url(std::string_view url) {
  const std::string text(url);
  // An embedded NUL would silently shorten the URI.
  if (text.find('\0') != std::string::npos || !g_uri_is_valid(text.c_str(), G_URI_FLAGS_NONE, nullptr)) {
    return common::fail("not a valid URI");
  }
  g_autoptr(GError) error = nullptr;
  if (!g_app_info_launch_default_for_uri(text.c_str(), nullptr, &error)) {
    // When GIO gives no error object, the failure is reported as having no handler.
    return common::fail("cannot open URI: " + std::string(error != nullptr ? error->message : "no handler"));
  }
  return {};
}

}  // namespace nimbrel::desktop::gtk
