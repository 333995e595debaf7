// nimbrel-bench-bare-window: the reference for start-up, memory and idle figures. A GTK 3 window
// with one WebKitGTK 4.1 view, set up as the application's (explicit data folders, software
// rendering, a secure CORS-enabled custom scheme, the same window size), serving a one-line page.
// With --echo, the page instead sends a document's text to native code and back `calls` times
// through a script message with a reply, as the application's page sends a commit and reads its
// answer, and the program prints the mean milliseconds of one round and exits.
//   nimbrel-bench-bare-window <data dir> [--echo <document file> <calls>]
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

// Set once in main, before the view loads.
std::string page =
    "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head>"
    "<body><p>A bare window.</p><script>document.documentElement.dataset.ready = \"true\";</script></body></html>";

// The page's loop: the document first, then each round stringifies the arguments object, posts
// it and parses the answer; "done <ms>" ends the run.
std::string echo_page(long calls) {
  return "<!doctype html><html><head><meta charset=\"utf-8\"><title>bare</title></head><body><script>"
         "(async () => {"
         "  const post = (text) => window.webkit.messageHandlers.bench.postMessage(text);"
         "  const data = JSON.parse(await post('document'));"
         "  let expected = 'start';"
         "  const start = performance.now();"
         "  for (let i = 0; i < " + std::to_string(calls) + "; i++) {"
         "    expected = JSON.parse(await post(JSON.stringify({ expected, data }))).expected;"
         "  }"
         "  post('done ' + (performance.now() - start) / " + std::to_string(calls) + ");"
         "})();"
         "</script></body></html>";
}

std::string document_text;  // read once in main, with --echo

// Answers the page's text with itself, read out and made again as the application's bridge does.
gboolean echo(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply, gpointer) {
  g_autoptr(GBytes) bytes = jsc_value_to_string_as_bytes(message);
  gsize size = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &size));
  const std::string_view text(data, size);
  if (text.rfind("done ", 0) == 0) {
    std::printf("%.*s\n", static_cast<int>(text.size() - 5), data + 5);
    std::fflush(stdout);
    gtk_main_quit();
    return TRUE;
  }
  g_autoptr(GBytes) answer =
      text == "document" ? g_bytes_new(document_text.data(), document_text.size()) : g_bytes_new(data, size);
  g_autoptr(JSCValue) value = jsc_value_new_string_from_bytes(jsc_value_get_context(message), answer);
  webkit_script_message_reply_return_value(reply, value);
  return TRUE;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  GInputStream* body = g_memory_input_stream_new_from_data(page.data(), static_cast<gssize>(page.size()), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(body, static_cast<gint64>(page.size()));
  webkit_uri_scheme_response_set_status(response, 200, nullptr);
  webkit_uri_scheme_response_set_content_type(response, "text/html");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", "text/html; charset=utf-8");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(body);
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  const bool echoing = argc == 5 && std::strcmp(argv[2], "--echo") == 0;
  if (argc != 2 && !echoing) {
    g_printerr("usage: nimbrel-bench-bare-window <data dir> [--echo <document file> <calls>]\n");
    return 2;
  }
  if (echoing) {
    const long calls = std::strtol(argv[4], nullptr, 10);
    if (calls <= 0) {
      g_printerr("calls must be a positive number\n");
      return 2;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    if (!g_file_get_contents(argv[3], &contents, &length, nullptr)) {
      g_printerr("cannot read %s\n", argv[3]);
      return 2;
    }
    document_text.assign(contents, length);
    g_free(contents);
    page = echo_page(calls);
  }
  const std::string data = argv[1];
  WebKitWebsiteDataManager* manager = webkit_website_data_manager_new(
      "base-data-directory", (data + "/webview").c_str(), "base-cache-directory", (data + "/cache").c_str(), nullptr);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  webkit_web_context_register_uri_scheme(context, "bench", serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "bench");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "bench");

  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (echoing) {
    webkit_user_content_manager_register_script_message_handler_with_reply(content, "bench", nullptr);
    g_signal_connect(content, "script-message-with-reply-received::bench", G_CALLBACK(echo), nullptr);
  }
  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "settings", settings,
                                            "user-content-manager", content, nullptr));

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Bare window");
  gtk_window_set_default_size(GTK_WINDOW(window), 1100, 900);
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(view));
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer) {
                     g_printerr("load of %s failed: %s\n", uri, error->message);
                     return FALSE;
                   }),
                   nullptr);
  webkit_web_view_load_uri(view, "bench://localhost/");
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
