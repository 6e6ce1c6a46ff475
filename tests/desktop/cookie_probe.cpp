// A small program on the desktop face for the restart test: one web view that loads a page from
// a server of its own on loopback, which sets a lasting login cookie ("set") or reports the
// cookie it was sent ("get"); then the program ends the way the runtime ends it.
//   cookie_probe set|get
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "desktop_support.h"

namespace {

struct Server {
  std::string cookie = "(none)";
};

void Answer(SoupServer*, SoupServerMessage* message, const char* path, GHashTable*, gpointer data) {
  auto* server = static_cast<Server*>(data);
  const char* cookie =
      soup_message_headers_get_one(soup_server_message_get_request_headers(message), "Cookie");
  if (cookie != nullptr) server->cookie = cookie;
  if (std::string(path) == "/set") {
    soup_message_headers_append(soup_server_message_get_response_headers(message), "Set-Cookie",
                                "login=kept; Max-Age=86400; Path=/");
  }
  static const char kPage[] = "<html><head><title>done</title></head><body>ok</body></html>";
  soup_server_message_set_status(message, 200, nullptr);
  soup_server_message_set_response(message, "text/html", SOUP_MEMORY_STATIC, kPage,
                                   sizeof kPage - 1);
}

}  // namespace

int main(int argc, char** argv) {
  std::string mode = argc > 1 ? argv[1] : "";
  if (mode != "set" && mode != "get") {
    std::fprintf(stderr, "usage: cookie_probe set|get\n");
    return 2;
  }
  desktop::DesktopFace& face = desktop_test::TheFace();
  runtime::Runtime runtime(face.Faces(), "Cookie Probe");

  Server state;
  SoupServer* server = soup_server_new(nullptr, nullptr);
  soup_server_add_handler(server, nullptr, Answer, &state, nullptr);
  GError* error = nullptr;
  if (!soup_server_listen_local(server, 0, SOUP_SERVER_LISTEN_IPV4_ONLY, &error)) {
    std::fprintf(stderr, "cookie_probe: %s\n", error->message);
    return 1;
  }
  GSList* uris = soup_server_get_uris(server);
  int port = g_uri_get_port(static_cast<GUri*>(uris->data));
  g_slist_free_full(uris, reinterpret_cast<GDestroyNotify>(g_uri_unref));

  runtime::FormLayout layout;
  layout.className = "probe";
  layout.caption = "Cookie Probe";
  layout.clientWidth = layout.clientHeight = 200 * 15;
  layout.controls = {desktop_test::Row(runtime::ControlKind::WebBrowser, "view",
                                       desktop_test::Px(0, 0, 200, 200))};
  desktop_test::TestForm form(runtime, layout);
  form.Show();
  auto& view = form.Get<runtime::WebBrowser>("view");
  view.Navigate("http://127.0.0.1:" + std::to_string(port) + "/" + mode);
  bool done = desktop_test::PumpUntil([&] {
    // The view is made once the window is on the screen.
    GtkWidget* web = face.InnerWidget(view);
    if (!WEBKIT_IS_WEB_VIEW(web)) return false;
    const char* title = webkit_web_view_get_title(WEBKIT_WEB_VIEW(web));
    return title != nullptr && std::string(title) == "done";
  });
  std::printf("loaded: %s\ncookie: %s\n", done ? "yes" : "no", state.cookie.c_str());
  std::fflush(stdout);
  runtime.End();
}
