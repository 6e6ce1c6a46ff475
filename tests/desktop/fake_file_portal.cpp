// A stand-in for the desktop's file chooser portal on the session bus: it owns
// org.freedesktop.portal.Desktop and answers FileChooser.OpenFile the way the portal does,
// through the Request object's Response signal, with what the test wrote to ANSWER beforehand:
// "cancel", "hold" (no answer at all), or the URIs to pick, one a line. Every call is written to
// RECORD, one a line: "OpenFile<TAB>parent window<TAB>title<TAB>multiple<TAB>modal" (0 or 1).
// It also answers ProxyResolver.Lookup with a direct connection: with GTK_USE_PORTAL=1, GLib
// asks the portal for proxies too, and the web engine's network process would load nothing.
//   fake_file_portal RECORD ANSWER READY
// READY is written once the name is owned.
#include <gio/gio.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="OpenFile">
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="in" type="a{sv}"/><arg direction="out" type="o"/>
    </method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.ProxyResolver">
    <method name="Lookup"><arg direction="in" type="s"/><arg direction="out" type="as"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

std::string record;
std::string answer;
std::string ready;

struct Reply {
  GDBusConnection* bus;
  std::string caller;
  std::string handle;
  guint32 response;  // 0: picked, 1: cancelled
  std::vector<std::string> uris;
};

std::string Read(const std::string& path) {
  gchar* text = nullptr;
  if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return "";
  std::string result = text;
  g_free(text);
  return result;
}

void Append(const std::string& line) {
  if (FILE* file = std::fopen(record.c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

gboolean Respond(gpointer data) {
  auto* reply = static_cast<Reply*>(data);
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  // Cancelled too: GTK reads the list whatever the answer.
  GVariantBuilder uris;
  g_variant_builder_init(&uris, G_VARIANT_TYPE_STRING_ARRAY);
  for (const std::string& uri : reply->uris) g_variant_builder_add(&uris, "s", uri.c_str());
  g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&uris));
  // Sent to the caller alone, as the portal does.
  g_dbus_connection_emit_signal(reply->bus, reply->caller.c_str(), reply->handle.c_str(),
                                "org.freedesktop.portal.Request", "Response",
                                g_variant_new("(ua{sv})", reply->response, &results), nullptr);
  delete reply;
  return G_SOURCE_REMOVE;
}

void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
  if (g_strcmp0(method, "Lookup") == 0) {
    const gchar* direct[] = {"direct://", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", direct));
    return;
  }
  const gchar* parent = nullptr;
  const gchar* title = nullptr;
  GVariant* options = nullptr;
  g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
  gboolean multiple = FALSE, modal = FALSE;
  const gchar* token = "t";
  g_variant_lookup(options, "multiple", "b", &multiple);
  g_variant_lookup(options, "modal", "b", &modal);
  g_variant_lookup(options, "handle_token", "&s", &token);
  Append(std::string("OpenFile\t") + parent + "\t" + title + "\t" + (multiple ? "1" : "0") + "\t" +
         (modal ? "1" : "0"));
  // The request's path, from the caller's unique name and its token, as the portal makes it.
  std::string caller = sender + 1;
  for (char& c : caller)
    if (c == '.') c = '_';
  const std::string handle = "/org/freedesktop/portal/desktop/request/" + caller + "/" + token;
  g_variant_unref(options);
  g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", handle.c_str()));

  const std::string said = Read(answer);
  if (said.rfind("hold", 0) == 0) return;
  auto* reply = new Reply{bus, sender, handle, 1, {}};
  if (said.rfind("cancel", 0) != 0) {
    reply->response = 0;
    gchar** lines = g_strsplit(said.c_str(), "\n", -1);
    for (gchar** line = lines; *line != nullptr; ++line)
      if (**line != '\0') reply->uris.emplace_back(*line);
    g_strfreev(lines);
  }
  g_timeout_add(50, Respond, reply);
}

GVariant* OnGet(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GError**,
                gpointer) {
  return g_variant_new_uint32(3);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s RECORD ANSWER READY\n", argv[0]);
    return 2;
  }
  record = argv[1];
  answer = argv[2];
  ready = argv[3];
  struct Service {
    GDBusNodeInfo* node;
    GMainLoop* loop;
  } service{g_dbus_node_info_new_for_xml(kIntrospection, nullptr), g_main_loop_new(nullptr, FALSE)};
  static const GDBusInterfaceVTable vtable = {OnCall, OnGet, nullptr, {}};
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.portal.Desktop", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* bus, const gchar*, gpointer data) {
        auto* s = static_cast<Service*>(data);
        for (GDBusInterfaceInfo** i = s->node->interfaces; *i != nullptr; ++i) {
          g_dbus_connection_register_object(bus, "/org/freedesktop/portal/desktop", *i, &vtable,
                                            nullptr, nullptr, nullptr);
        }
      },
      [](GDBusConnection*, const gchar*, gpointer) {
        g_file_set_contents(ready.c_str(), "ready\n", -1, nullptr);
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        std::fprintf(stderr, "fake_file_portal: the name is not ours\n");
        g_main_loop_quit(static_cast<Service*>(data)->loop);
      },
      &service, nullptr);
  g_main_loop_run(service.loop);
  return 1;
}
