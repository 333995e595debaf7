#pragma once
// The context the application hands the desktop layer: identity, the one window, the page's
// security policy, the command allow-list, the embedded assets and the default icon. The
// application builds it once at start (src/lib holds its facts).
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel::desktop {

struct Identity {
  std::string product_name;
  std::string identifier;
  std::string version;
  std::string description;
  std::string package_name;
};

struct WindowConfig {
  std::string label;
  std::string title;
  int width = 0;
  int height = 0;
  int min_width = 0;
  int min_height = 0;
  std::string page;  // path of the page in the embedded assets
};

struct EmbeddedAsset {
  std::string_view path;  // e.g. "/index.html"
  std::string_view content_type;
  std::span<const std::uint8_t> brotli;  // stored bytes
  std::size_t plain_size = 0;
};

// The origins under which the desktop layer serves the embedded page.
struct AssetOrigins {
  std::string scheme;      // custom scheme, served at host "localhost"
  std::string http_alias;  // "<scheme>.localhost" where the layer also serves over http(s); empty otherwise
};

struct Icon {
  int size = 0;
  std::vector<std::uint8_t> rgba;
};

struct Context {
  Identity identity;
  WindowConfig window;
  AssetOrigins origins;
  std::string content_security_policy;
  std::vector<std::string> allowed_commands;  // admitted only from window "main" and the embedded origin
  // The longest text of a call's arguments any command can accept, in characters (UTF-16 code
  // units); the desktop layer refuses a longer one before it converts it.
  std::size_t max_arguments_chars = SIZE_MAX;
  std::span<const EmbeddedAsset> assets;
  Icon default_icon;  // empty when the build carries none
};

// The embedded asset at exactly this path, or null.
const EmbeddedAsset* find_asset(const Context& context, std::string_view path);

// The six commands the desktop layer answers itself.
namespace framework_command {
inline constexpr std::string_view listen = "event:listen";
inline constexpr std::string_view unlisten = "event:unlisten";
inline constexpr std::string_view notification_permission = "notification:is_permission_granted";
inline constexpr std::string_view request_notification_permission = "notification:request_permission";
inline constexpr std::string_view is_fullscreen = "window:is_fullscreen";
inline constexpr std::string_view set_fullscreen = "window:set_fullscreen";
}  // namespace framework_command

// Whether a call may pass: the allow-list names it, it comes from window "main", and the
// caller's page is the embedded origin.
bool command_admitted(const Context& context, std::string_view command, std::string_view window_label,
                      std::string_view page_origin);

}  // namespace nimbrel::desktop
