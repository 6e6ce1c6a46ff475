// Notifications through org.freedesktop.Notifications, over GDBus.
#include "web/notification_bus.h"

#include "guard.h"
#include "report/report.h"

namespace desktop {

namespace {

// These are the well-known bus name, object path and interface of the desktop notification
// service. Calls and signal subscriptions are addressed to them.
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

// Carries a Notify callback through the asynchronous call. bus is a weak copy of alive_, so the
// callback is skipped once the last owner of alive_ is gone.
struct Ticket {
  std::weak_ptr<NotificationBus*> bus;
  std::function<void(guint32)> answered;
};

}  // namespace

// Each signal subscription is removed before the connection is released, so OnSignal is never
// called with this object after it is destroyed.
NotificationBus::~NotificationBus() {
  if (bus_ == nullptr) return;
  for (guint subscription : subscriptions_)
    g_dbus_connection_signal_unsubscribe(bus_, subscription);
  g_object_unref(bus_);
}

// Connects once, on first use. A failure is remembered in unavailable_, so later calls return
// false without asking for the session bus again.
bool NotificationBus::Connect() {
  if (bus_ != nullptr) return true;
  if (unavailable_) return false;
  GError* error = nullptr;
  bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus_ == nullptr) {
    report::Warn(std::string("no session bus for notifications: ") + error->message);
    g_error_free(error);
    unavailable_ = true;
    return false;
  }
  // OnSignal receives this object as user data for both subscriptions.
  for (const char* signal : {"NotificationClosed", "ActionInvoked"}) {
    subscriptions_.push_back(
        g_dbus_connection_signal_subscribe(bus_, kService, kInterface, signal, kPath, nullptr,
                                           G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, this, nullptr));
  }
  return true;
}

// Without a bus, answered(0) runs at once, before Notify returns. Otherwise it runs later, from
// OnNotified.
void NotificationBus::Notify(guint32 replaces, const std::string& summary, const std::string& body,
                             const std::vector<std::string>& actions,
                             std::function<void(guint32)> answered) {
  if (!Connect()) {
    answered(0);
    return;
  }
  // Only the body is escaped as markup (for example, "a < b" is sent as "a &lt; b"); the summary
  // goes as it is.
  gchar* escapedBody = g_markup_escape_text(body.c_str(), -1);
  std::vector<const gchar*> actionList;
  for (const std::string& action : actions) actionList.push_back(action.c_str());
  // The ^as format reads a null-terminated array.
  actionList.push_back(nullptr);
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const gchar* app = g_get_application_name();
  // In Notify order: app name, id to replace (0 for a new one), no icon, summary, body, actions,
  // empty hints, and an expiry of -1, which leaves the timeout to the server.
  GVariant* parameters =
      g_variant_new("(susss^asa{sv}i)", app != nullptr ? app : "velvetden", replaces, "",
                    summary.c_str(), escapedBody, actionList.data(), &hints, gint32{-1});
  g_free(escapedBody);
  g_dbus_connection_call(bus_, kService, kPath, kInterface, "Notify", parameters,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnNotified,
                         new Ticket{alive_, std::move(answered)});
}

void NotificationBus::Close(guint32 id) {
  if (bus_ == nullptr || id == 0) return;
  g_dbus_connection_call(bus_, kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

void NotificationBus::Flush() {
  if (bus_ != nullptr) g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void NotificationBus::OnNotified(GObject* bus, GAsyncResult* result, gpointer data) {
  Guarded("a notification shown", [&] {
    // The ticket is owned from the first line, so it is freed on every path, including a failed
    // call.
    std::unique_ptr<Ticket> ticket(static_cast<Ticket*>(data));
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    guint32 id = 0;
    if (reply == nullptr) {
      report::Warn(std::string("the desktop did not show a notification: ") + error->message);
      g_error_free(error);
    } else {
      g_variant_get(reply, "(u)", &id);
      g_variant_unref(reply);
    }
    // answered gets 0 when the server gave no id.
    if (!ticket->bus.expired()) ticket->answered(id);
  });
}

// Each signal's parameter type is checked before it is unpacked, and the close reason is ignored.
// The action string is borrowed from parameters and is valid only during the listener call.
void NotificationBus::OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* signal, GVariant* parameters, gpointer self) {
  Guarded("a notification's signal", [&] {
    auto* bus = static_cast<NotificationBus*>(self);
    guint32 id = 0;
    if (g_strcmp0(signal, "NotificationClosed") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      for (Listener* listener : bus->listeners_) listener->Closed(id);
    } else if (g_strcmp0(signal, "ActionInvoked") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      for (Listener* listener : bus->listeners_) listener->ActionInvoked(id, action);
    }
  });
}

}  // namespace desktop
