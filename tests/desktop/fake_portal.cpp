// A stand-in for the desktop's portal and file manager on the session bus: it owns
// org.freedesktop.portal.Desktop (FileChooser's SaveFile and OpenFile, ProxyResolver) and
// org.freedesktop.FileManager1 (ShowItems), and writes every call to RECORD, one a line:
//   "SaveFile<TAB>title<TAB>current_name<TAB>current_folder"
//   "OpenFile<TAB>parent window<TAB>title<TAB>multiple<TAB>modal" (0 or 1)
//   "ShowItems<TAB>uri..."
// A chooser's request is answered as the portal does, through the request's Response signal, in
// one of two ways. The test's own method Answer(s) answers the oldest open request with the
// address given ("" for the user's cancel). Or, when ANSWER is given, an OpenFile is answered
// 50 ms after it comes with what the test wrote to that file beforehand: "cancel", "hold" (no
// answer; the user takes their time) or the addresses to pick, one a line.
// ProxyResolver.Lookup answers a direct connection: with GTK_USE_PORTAL=1, GLib asks the portal
// for proxies too, and the web engine would load nothing without an answer.
//   fake_portal RECORD READY [ANSWER]
// READY is written once both names are owned.
#include <gio/gio.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <string>
#include <vector>

namespace {

constexpr const char* kIntrospection = R"(
<node>
  <interface name="org.freedesktop.portal.FileChooser">
    <method name="SaveFile">
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="in" type="a{sv}"/><arg direction="out" type="o"/>
    </method>
    <method name="OpenFile">
      <arg direction="in" type="s"/><arg direction="in" type="s"/>
      <arg direction="in" type="a{sv}"/><arg direction="out" type="o"/>
    </method>
    <method name="Answer"><arg direction="in" type="s"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.portal.ProxyResolver">
    <method name="Lookup"><arg direction="in" type="s"/><arg direction="out" type="as"/></method>
    <property name="version" type="u" access="read"/>
  </interface>
  <interface name="org.freedesktop.FileManager1">
    <method name="ShowItems">
      <arg direction="in" type="as"/><arg direction="in" type="s"/>
    </method>
  </interface>
</node>)";

std::string record;
std::string ready;
std::string answerFile;  // "" when the test answers through Answer(s)
int owned = 0;
GDBusNodeInfo* node = nullptr;
GDBusConnection* connection = nullptr;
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

std::string Read(const std::string& path) {
  gchar* text = nullptr;
  if (!g_file_get_contents(path.c_str(), &text, nullptr, nullptr)) return "";
  std::string result = text;
  g_free(text);
  return result;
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

bool Flag(GVariant* options, const char* key) {
  gboolean value = FALSE;
  g_variant_lookup(options, key, "b", &value);
  return value;
}

// The request's path as the portal makes it, which the asker expects:
// /org/freedesktop/portal/desktop/request/SENDER/TOKEN, SENDER without its ':' and with '_' for
// '.'.
std::string RequestPath(const std::string& sender, const std::string& token) {
  std::string name = sender.substr(1);
  std::replace(name.begin(), name.end(), '.', '_');
  return "/org/freedesktop/portal/desktop/request/" + name + "/" + token;
}

// Answers an open request: the addresses picked, none for the user's cancel.
void Respond(const Request& request, const std::vector<std::string>& uris) {
  GVariantBuilder results;
  g_variant_builder_init(&results, G_VARIANT_TYPE_VARDICT);
  // A cancel too names its (empty) list: GTK reads the list whatever the answer.
  GVariantBuilder list;
  g_variant_builder_init(&list, G_VARIANT_TYPE_STRING_ARRAY);
  for (const std::string& uri : uris) g_variant_builder_add(&list, "s", uri.c_str());
  g_variant_builder_add(&results, "{sv}", "uris", g_variant_builder_end(&list));
  // 0: the user chose; 1: the user cancelled. Sent to the asker alone, as the portal does.
  g_dbus_connection_emit_signal(
      connection, request.sender.c_str(), request.path.c_str(), "org.freedesktop.portal.Request",
      "Response", g_variant_new("(ua{sv})", uris.empty() ? 1u : 0u, &results), nullptr);
}

// Takes an open request out of the queue.
bool Take(const std::string& path, Request& request) {
  auto it =
      std::find_if(open.begin(), open.end(), [&](const Request& r) { return r.path == path; });
  if (it == open.end()) return false;
  request = *it;
  open.erase(it);
  return true;
}

// An OpenFile answered with what the test wrote beforehand.
void AnswerFromFile(const std::string& path) {
  const std::string said = Read(answerFile);
  if (said.rfind("hold", 0) == 0) return;
  std::vector<std::string> uris;
  if (said.rfind("cancel", 0) != 0) {
    gchar** lines = g_strsplit(said.c_str(), "\n", -1);
    for (gchar** line = lines; *line != nullptr; ++line) {
      if (**line != '\0') uris.emplace_back(*line);
    }
    g_strfreev(lines);
  }
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* answer = static_cast<std::pair<std::string, std::vector<std::string>>*>(data);
        if (Request request; Take(answer->first, request)) Respond(request, answer->second);
        delete answer;
        return G_SOURCE_REMOVE;
      },
      new std::pair<std::string, std::vector<std::string>>(path, std::move(uris)));
}

// A chooser's request comes: recorded, queued, and its path returned to the asker.
std::string Ask(const gchar* sender, GVariant* options, const std::string& line) {
  std::string token = Option(options, "handle_token", G_VARIANT_TYPE_STRING);
  if (token.empty()) token = "t" + std::to_string(open.size() + 1);
  const std::string path = RequestPath(sender, token);
  Append(line);
  open.push_back({path, sender});
  return path;
}

void OnCall(GDBusConnection*, const gchar* sender, const gchar*, const gchar*, const gchar* method,
            GVariant* parameters, GDBusMethodInvocation* invocation, gpointer) {
  const std::string name = method;
  if (name == "SaveFile" || name == "OpenFile") {
    const gchar* parent = nullptr;
    const gchar* title = nullptr;
    GVariant* options = nullptr;
    g_variant_get(parameters, "(&s&s@a{sv})", &parent, &title, &options);
    const std::string line =
        name == "SaveFile" ? std::string("SaveFile\t") + title + "\t" +
                                 Option(options, "current_name", G_VARIANT_TYPE_STRING) + "\t" +
                                 Option(options, "current_folder", G_VARIANT_TYPE_BYTESTRING)
                           : std::string("OpenFile\t") + parent + "\t" + title + "\t" +
                                 (Flag(options, "multiple") ? "1" : "0") + "\t" +
                                 (Flag(options, "modal") ? "1" : "0");
    const std::string path = Ask(sender, options, line);
    g_variant_unref(options);
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(o)", path.c_str()));
    if (name == "OpenFile" && !answerFile.empty()) AnswerFromFile(path);
  } else if (name == "Answer") {
    const gchar* uri = nullptr;
    g_variant_get(parameters, "(&s)", &uri);
    if (!open.empty()) {
      const Request request = open.front();
      open.pop_front();
      Respond(request, *uri != '\0' ? std::vector<std::string>{uri} : std::vector<std::string>{});
    }
    g_dbus_method_invocation_return_value(invocation, nullptr);
  } else if (name == "Lookup") {
    const gchar* direct[] = {"direct://", nullptr};
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", direct));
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

// Owns a name and serves the interfaces [first, last) of the node at path.
void Own(const char* name, const char* path, int first, int last) {
  static const GDBusInterfaceVTable vtable = {OnCall, OnProperty, nullptr, {}};
  struct Target {
    const char* path;
    int first, last;
  };
  g_bus_own_name(
      G_BUS_TYPE_SESSION, name, G_BUS_NAME_OWNER_FLAGS_NONE,
      [](GDBusConnection* bus, const gchar*, gpointer data) {
        auto* target = static_cast<Target*>(data);
        connection = bus;
        for (int i = target->first; i < target->last; ++i) {
          g_dbus_connection_register_object(bus, target->path, node->interfaces[i], &vtable,
                                            nullptr, nullptr, nullptr);
        }
      },
      [](GDBusConnection*, const gchar*, gpointer) {
        if (++owned == 2) g_file_set_contents(ready.c_str(), "ready\n", -1, nullptr);
      },
      [](GDBusConnection*, const gchar* lost, gpointer) {
        std::fprintf(stderr, "fake_portal: %s is not ours\n", lost);
      },
      new Target{path, first, last}, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: %s RECORD READY [ANSWER]\n", argv[0]);
    return 2;
  }
  record = argv[1];
  ready = argv[2];
  if (argc == 4) answerFile = argv[3];
  node = g_dbus_node_info_new_for_xml(kIntrospection, nullptr);
  Own("org.freedesktop.portal.Desktop", "/org/freedesktop/portal/desktop", 0, 2);
  Own("org.freedesktop.FileManager1", "/org/freedesktop/FileManager1", 2, 3);
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  g_main_loop_run(loop);
  return 1;
}
