#include "lib/context.hpp"

#include <string>
#include <vector>

#include "lib/application_version.hpp"
#include "lib/icon.hpp"
#include "lib/page_assets.hpp"
#include "private_logging/logging_request.hpp"

namespace nimbrel::lib {
namespace {

using desktop::AssetOrigins;
namespace framework_command = desktop::framework_command;

constexpr std::string_view kAssetScheme = "nimbrel";

// The largest text a command reads is a tracker request; written as a JSON string with every byte
// escaped (\u00XX), six characters each, with room for the object around it. No call the page makes
// comes near it; a longer text is refused before it is converted.
constexpr std::size_t kMaxArgumentsChars = 6 * private_logging::kMaxRequestBytes + 1024;

std::string security_policy(const AssetOrigins& origins) {
  // Commands travel over the script-message bridge, not a URL protocol, so nothing is left for
  // connect-src; the http alias appears only where the layer serves one.
  std::string assets = origins.scheme + ":";
  if (!origins.http_alias.empty()) assets += " http://" + origins.http_alias;
  return "default-src 'none'; script-src 'self'; style-src 'self'; img-src 'self' blob: " + assets +
         "; connect-src 'none'; media-src 'self' blob:; base-uri 'none'; form-action 'none'; object-src 'none'; "
         "frame-src 'none'";
}

std::vector<std::string> allowed_commands() {
  return {
      "clear_state",
      "commit_state",
      "desktop_options",
      "desktop_update",
      "logging_convert_legacy",
      "logging_read_backup",
      "logging_request",
      "logging_save_backup",
      "open_publication",
      "quit_app",
      "read_backup",
      "read_state",
      "replace_reminders",
      "save_backup",
      "set_desktop_options",
      "system_time_zone",
      std::string(framework_command::listen),
      std::string(framework_command::unlisten),
      std::string(framework_command::notification_permission),
      std::string(framework_command::request_notification_permission),
      std::string(framework_command::is_fullscreen),
      std::string(framework_command::set_fullscreen),
  };
}

}  // namespace

desktop::Identity identity() {
  return {
      .product_name = "Nimbrel",
      .identifier = "app.nimbrel.desktop",
      .version = std::string(application_version()),
      .description = "Local daily schedule clock",
      .package_name = "nimbrel-desktop",
  };
}

desktop::Context make_context() {
  desktop::Context context;
  context.identity = identity();
  context.window = {
      .label = "main",
      .title = "Nimbrel",
      .width = 1100,
      .height = 900,
      .min_width = 360,
      .min_height = 600,
      .page = "/index.html",
  };
  context.origins = {.scheme = std::string(kAssetScheme), .http_alias = {}};
  context.content_security_policy = security_policy(context.origins);
  context.allowed_commands = allowed_commands();
  context.max_arguments_chars = kMaxArgumentsChars;
  context.assets = desktop::embedded_assets();
  context.default_icon = default_icon();
  return context;
}

}  // namespace nimbrel::lib
