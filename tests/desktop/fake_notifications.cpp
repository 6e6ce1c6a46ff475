// A stand-in for the desktop's notification service on the session bus: it owns
// org.freedesktop.Notifications, answers as the service does, and writes every call it gets to a
// file, one a line: "Notify<TAB>id<TAB>replaces<TAB>app<TAB>summary<TAB>body" or
// "CloseNotification<TAB>id". Its own method Activate(id) stands for the user's click on a
// notification: it emits ActionInvoked(id, "default"); InvokeAction(id, action) stands for a click
// on one of its buttons.
//   fake_notifications RECORD READY
// READY is written once the name is owned.
#include <gio/gio.h>

#include <cstdio>
#include <string>

namespace {

// The interface this service serves, parsed in main; its first and only interface is the one
// registered. Activate and InvokeAction are the test's own methods beside the service's usual
// ones.
constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="Notify">
      <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
      <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
      <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
      <arg direction="out" type="u"/>
    </method>
    <method name="CloseNotification"><arg direction="in" type="u"/></method>
    <method name="Activate"><arg direction="in" type="u"/></method>
    <method name="InvokeAction"><arg direction="in" type="u"/><arg direction="in" type="s"/></method>
    <method name="GetCapabilities"><arg direction="out" type="as"/></method>
    <method name="GetServerInformation">
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
      <arg direction="out" type="s"/><arg direction="out" type="s"/>
    </method>
    <signal name="NotificationClosed"><arg type="u"/><arg type="u"/></signal>
    <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  </interface>
</node>)";

std::string record;
std::string ready;
// The last id given to a new notification; it is raised before use, so new ids start at 1 and 0
// stays free to mean "replaces nothing".
guint32 lastId = 0;

// The file is opened and closed for each line, so every line is on disk as soon as the call
// returns; when the file cannot be opened, the line is dropped.
void Append(const std::string& line) {
  if (FILE* file = std::fopen(record.c_str(), "a")) {
    std::fprintf(file, "%s\n", line.c_str());
    std::fclose(file);
  }
}

// Dispatches by method name alone; the sender and object path are not looked at.
void OnCall(GDBusConnection* bus, const gchar*, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "Notify") {
    const gchar* app = nullptr;
    guint32 replaces = 0;
    const gchar* summary = nullptr;
    const gchar* body = nullptr;
    // The nullptr slots skip the icon, actions, hints and timeout; the borrowed strings point into
    // parameters and live only as long as this call.
    g_variant_get(parameters, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, nullptr, &summary, &body,
                  nullptr, nullptr, nullptr);
    // A notification that replaces another keeps its id.
    const guint32 id = replaces != 0 ? replaces : ++lastId;
    // For example, after two new notifications, a third with replaces 0 records "Notify\t3\t0\t…",
    // while one replacing 2 records "Notify\t2\t2\t…" and leaves lastId as it was.
    Append("Notify\t" + std::to_string(id) + "\t" + std::to_string(replaces) + "\t" + app + "\t" +
           summary + "\t" + body);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", id));
  } else if (name == "Activate" || name == "InvokeAction") {
    guint32 id = 0;
    // Activate carries no action, so it stands for the default click.
    const gchar* action = "default";
    if (name == "Activate") {
      g_variant_get(parameters, "(u)", &id);
    } else {
      g_variant_get(parameters, "(u&s)", &id, &action);
    }
    // With no destination the signal goes to every listener on the bus. Neither Activate nor
    // InvokeAction is recorded, so the record shows only what the app itself asked for.
    g_dbus_connection_emit_signal(bus, nullptr, "/org/freedesktop/Notifications",
                                  "org.freedesktop.Notifications", "ActionInvoked",
                                  g_variant_new("(us)", id, action), nullptr);
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "CloseNotification") {
    guint32 id = 0;
    g_variant_get(parameters, "(u)", &id);
    // Only recorded: no NotificationClosed signal follows.
    Append("CloseNotification\t" + std::to_string(id));
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "GetCapabilities") {
    // "actions" tells the caller that buttons and a default click can be offered.
    const gchar* capabilities[] = {"body", "body-markup", "actions", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", capabilities));
  } else {
    // GetServerInformation is the one method left: name, vendor, version and spec version.
    g_dbus_method_invocation_return_value(
        invocation, g_variant_new("(ssss)", "fake", "velvetden tests", "1", "1.2"));
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s RECORD READY\n", argv[0]);
    return 2;
  }
  record = argv[1];
  ready = argv[2];
  // Bundles the parsed node and the loop so that the bus callbacks reach them through their user
  // data; it lives on main's stack for the whole loop.
  struct Service {
    GDBusNodeInfo* node;
    GMainLoop* loop;
  } service{g_dbus_node_info_new_for_xml(kIntrospection, nullptr), g_main_loop_new(nullptr, FALSE)};
  // Static because GDBus keeps the pointer past this statement; there is no property getter, as
  // the interface has no properties.
  static const GDBusInterfaceVTable vtable = {OnCall, nullptr, nullptr, {}};
  g_bus_own_name(
      G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* bus, const gchar*, gpointer data) {
        auto* s = static_cast<Service*>(data);
        g_dbus_connection_register_object(bus, "/org/freedesktop/Notifications",
                                          s->node->interfaces[0], &vtable, nullptr, nullptr,
                                          nullptr);
      },
      [](GDBusConnection*, const gchar*, gpointer) {
        // Written only once the name is owned, after the object was registered when the bus came,
        // so a test that sees READY can call at once.
        g_file_set_contents(ready.c_str(), "ready\n", -1, nullptr);
      },
      [](GDBusConnection*, const gchar*, gpointer data) {
        std::fprintf(stderr, "fake_notifications: the name is not ours\n");
        g_main_loop_quit(static_cast<Service*>(data)->loop);
      },
      &service, nullptr);
  g_main_loop_run(service.loop);
  // The loop ends only when the name is lost, so every return from here is a failure.
  return 1;
}
