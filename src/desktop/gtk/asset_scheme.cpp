/*
 * Answers requests on the custom scheme from the embedded asset table. register_asset_scheme
 * installs a callback that hands each request URI to resolve_asset. resolve_asset keeps only paths
 * on host "localhost", maps "" and "/" to the window's page, looks the path up and
 * Brotli-decompresses it. respond then wraps the answer in a WebKit response carrying its
 * Content-Type and the context's security policy. The callback keeps a pointer to the caller's
 * Context, so that Context must stay alive while the web context can issue requests.
 */
#include "desktop/gtk/asset_scheme.hpp"

#include <webkit2/webkit2.h>

#include <optional>

#include "desktop/gtk/brotli.hpp"

namespace nimbrel::desktop::gtk {
namespace {

// Every error answer (404 and 500) carries this type with a short text body.
constexpr std::string_view kPlainText = "text/plain; charset=utf-8";

AssetResponse text_response(int status, std::string_view text) {
  return {.status = status, .content_type = std::string(kPlainText), .body = {text.begin(), text.end()}};
}

// The path of a request on host "localhost" without port or user information, else nothing.
std::optional<std::string> local_path(std::string_view uri) {
  // Copied so that c_str has a terminator for g_uri_parse. An embedded NUL would cut that C string
  // short and parse a different URI from the one received, so such a URI is refused.
  const std::string text(uri);
  if (text.find('\0') != std::string::npos) return std::nullopt;
  g_autoptr(GUri) parsed = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (parsed == nullptr) return std::nullopt;
  const char* host = g_uri_get_host(parsed);
  if (host == nullptr || std::string_view(host) != "localhost" || g_uri_get_port(parsed) != -1 ||
      g_uri_get_userinfo(parsed) != nullptr) {
    return std::nullopt;
  }
  return g_uri_get_path(parsed);
}

void respond(WebKitURISchemeRequest* request, const Context& context, AssetResponse answer) {
  // The body moves to the heap so that GBytes points into it without a copy. The free function
  // deletes the vector when the last reference to the bytes goes, which can be after respond
  // returns, once WebKit has read the stream.
  auto* body = new std::vector<std::uint8_t>(std::move(answer.body));
  g_autoptr(GBytes) bytes = g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<std::vector<std::uint8_t>*>(data); }, body);
  g_autoptr(GInputStream) stream = g_memory_input_stream_new_from_bytes(bytes);
  g_autoptr(WebKitURISchemeResponse) response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(answer.status), nullptr);
  // The header map replaces every header, Content-Type included; the policy goes on every
  // response so that no document of the scheme escapes it. The response takes the map.
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", answer.content_type.c_str());
  soup_message_headers_append(headers, "Content-Security-Policy", context.content_security_policy.c_str());
  webkit_uri_scheme_response_set_http_headers(response, headers);
  // Finishing hands the response to WebKit; this function's own references drop as the g_autoptr
  // variables leave scope.
  webkit_uri_scheme_request_finish_with_response(request, response);
}

}  // namespace

AssetResponse resolve_asset(const Context& context, std::string_view uri) {
  auto path = local_path(uri);
  if (!path) return text_response(404, "not found");
  // Any other path must match an asset path exactly, so "/index.html/" or "/INDEX.html" answers
  // 404.
  if (path->empty() || *path == "/") *path = context.window.page;
  const EmbeddedAsset* asset = find_asset(context, *path);
  if (asset == nullptr) return text_response(404, "not found");
  // A table whose plain_size disagrees with the stream also lands in the 500 below, through the
  // size check in brotli_decompress.
  auto plain = brotli_decompress(asset->brotli, asset->plain_size);
  if (!plain) return text_response(500, "asset could not be decoded");
  return {.status = 200, .content_type = std::string(asset->content_type), .body = std::move(*plain)};
}

void register_asset_scheme(WebKitWebContext* web_context, const Context& context) {
  webkit_web_context_register_uri_scheme(
      web_context, context.origins.scheme.c_str(),
      [](WebKitURISchemeRequest* request, gpointer data) {
        const auto& context = *static_cast<const Context*>(data);
        respond(request, context, resolve_asset(context, webkit_uri_scheme_request_get_uri(request)));
      },
      const_cast<Context*>(&context), nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context);
  // Both marks go on the web context's security manager, so they hold for every view that shares
  // this web context.
  webkit_security_manager_register_uri_scheme_as_secure(security, context.origins.scheme.c_str());
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, context.origins.scheme.c_str());
}

}  // namespace nimbrel::desktop::gtk
