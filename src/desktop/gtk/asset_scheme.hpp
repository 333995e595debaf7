#pragma once
// Serves the embedded page under "<scheme>://localhost/" from the context's asset table.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/context.hpp"

typedef struct _WebKitWebContext WebKitWebContext;

namespace nimbrel::desktop::gtk {

struct AssetResponse {
  int status = 200;
  std::string content_type;
  std::vector<std::uint8_t> body;
};

// The answer for one request URI: the asset at exactly that path ("/" and "" stand for the
// window's page), 404 for other paths and other hosts, 500 for an asset that does not decompress.
AssetResponse resolve_asset(const Context& context, std::string_view uri);

// Registers the scheme on the web context: secure (a secure context for the page) and
// CORS-enabled (module scripts load with CORS), but not local, which breaks module loading.
// `context` must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const Context& context);

}  // namespace nimbrel::desktop::gtk
