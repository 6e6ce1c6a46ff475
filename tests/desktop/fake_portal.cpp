// A stand-in for the desktop's file chooser portal and file manager on the session bus: it owns
// org.freedesktop.portal.Desktop (FileChooser.SaveFile) and org.freedesktop.FileManager1
// (ShowItems), and writes every call to a file, one a line:
// "SaveFile<TAB>title<TAB>current_name<TAB>current_folder" or "ShowItems<TAB>uri...".
// A SaveFile is answered when the test says so: its own method Answer(s) answers the oldest open
// request with the address given ("" for the user's cancel), through the request's Response
// signal as the portal does.
//   fake_portal RECORD READY
// READY is written once both names are owned.
#include <gio/gio.h>

#include <cstdio>
#include <deque>
#include <string>

namespace {

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="SaveFile">
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="in" type="a{sv}"/><arg direction="out" type="o"/>
    </method>
    <method name="Answer"><arg direction="in" type="s"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg direction="in" type="as"/><arg direction="in" type="s"/>
    </method>
  </interface>
  <interface name="org.freedesktop.portal.Request">
    <method name="Close"/>
  </interface>
</node>)";

std::string record;
std::string ready;
int owned = 0;
GDBusNodeInfo* node = nullptr;
// The open requests, oldest first: the object path of each, and who asked.
struct Request {
  std::string path;
  std::string sender;
};
std::deque<Request> open;

void Append(const std::string& line) {
  if (FILE* file = std::fopen(record.c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

std::string Option(GVariant* options, const char* key, const GVariantType* type) {
  GVariant* value = g_variant_lookup_value(options, key, type);
  if (value == nullptr) return "";
  std::string text = g_variant_is_of_type(value, G_VARIANT_TYPE_BYTESTRING)
                         ? g_variant_get_bytestring(value)
                         : g_variant_get_string(value, nullptr);
  g_variant_unref(value);
  return text;
}

// The request's path as the portal makes it, which the asker expects:
// /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER without its ':' and with '_' for
// '.'.
std::string RequestPath(const std::string& sender, const std::string& token) {
  std::string name = sender.substr(1);
  for (char& c : name) {
    if (c == '.') c = '_';
  }
  return "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
}

void OnCall(GDBusConnection* bus, const gchar* sender, const gchar*, const gchar*,
            const gchar* method, GVariant* parameters, GDBusMethodInvocation* invocation,
            gpointer) {
  const std::string name = method;
  if (name == "SaveFile") {
    const gchar* parent = nullptr;
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    std::string token = Option(options, "handle_token", G_VARIANT_TYPE_STRING);
    if (token.empty()) token = "t" + std::to_string(open.size() + 1);
    const std::string path = RequestPath(sender, token);
    Append(std::string("SaveFile\t") + title + "\t" +
           Option(options, "current_name", G_VARIANT_TYPE_STRING) + "\t" +
           Option(options, "current_folder", G_VARIANT_TYPE_BYTESTRING));
    g_variant_unref(options);
    open.push_back({path, sender});
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
  } else if (name == "Answer") {
    const gchar* uri = nullptr;
    g_variant_get(parameters, "(&s)", &uri);
    if (!open.empty()) {
      const Request request = open.front();
      open.pop_front();
      GVariantBuilder results;
      g_variant_builder_init(&results, G_VARIANT_TYPE("a{sv}"));
      // A cancel names no file, as the portal does it.
      const gchar* uris[] = {*uri != '\0' ? uri : nullptr, nullptr};
      g_variant_builder_add(&results, "{sv}", "uris", g_variant_new_strv(uris, -1));
      // 0: the user chose; 1: the user cancelled.
      g_dbus_connection_emit_signal(
          bus, request.sender.c_str(), request.path.c_str(), "org.freedesktop.portal.Request",
          "Response", g_variant_new("(ua{sv})", *uri != '\0' ? 0u : 1u, &results), nullptr);
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "ShowItems") {
    GVariantIter* uris = nullptr;
    const gchar* startup = nullptr;
    g_variant_get(parameters, "(as&s)", &uris, &startup);
    std::string line = "ShowItems";
    const gchar* uri = nullptr;
    while (g_variant_iter_next(uris, "&s", &uri)) line += std::string("\t") + uri;
    g_variant_iter_free(uris);
    Append(line);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else {
    g_dbus_method_invocation_return_value(invocation, nullptr);
  }
}

GVariant* OnProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                     GError**, gpointer) {
  return g_variant_new_uint32(3);
}

void Own(const char* name, const char* path, int interface) {
  static const GDBusInterfaceVTable vtable = {OnCall, OnProperty, nullptr, {}};
  struct Target {
    const char* path;
    int interface;
  };
  g_bus_own_name(
      G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* bus, const gchar*, gpointer data) {
        auto* target = static_cast<Target*>(data);
        g_dbus_connection_register_object(bus, target->path, node->interfaces[target->interface],
                                          &vtable, nullptr, nullptr, nullptr);
      },
      [](GDBusConnection*, const gchar*, gpointer) {
        if (++owned == 2) g_file_set_contents(ready.c_str(), "ready\n", -1, nullptr);
      },
      [](GDBusConnection*, const gchar* lost, gpointer) {
        std::fprintf(stderr, "fake_portal: %s is not ours\n", lost);
      },
      new Target{path, interface}, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECORD READY\n", argv[0]);
    return 2;
  }
  record = argv[1];
  ready = argv[2];
  node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  Own("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", 0);
  Own("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", 1);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 1;
}
