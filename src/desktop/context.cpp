/*
 * Looks up embedded assets by exact path and decides whether a command may run: the window label
 * must match, the page origin must equal the configured scheme followed by "://localhost", and the
 * command must be in the allowed list.
 */
#include "desktop/context.hpp"

#include <algorithm>

namespace nimbrel::desktop {

const EmbeddedAsset* find_asset(const Context& context, std::string_view path) {
  auto found = std::find_if(context.assets.begin(), context.assets.end(),
                            [&](const EmbeddedAsset& asset) { return asset.path == path; });
  // nullptr when no asset has the path; with duplicates the first one wins.
  return found == context.assets.end() ? nullptr : &*found;
}

bool command_admitted(const Context& context, std::string_view command, std::string_view window_label,
                      std::string_view page_origin) {
  if (window_label != context.window.label) return false;
  if (page_origin != context.origins.scheme + "://localhost") return false;
  return std::find(context.allowed_commands.begin(), context.allowed_commands.end(), command) !=
         context.allowed_commands.end();
}

}  // namespace nimbrel::desktop
