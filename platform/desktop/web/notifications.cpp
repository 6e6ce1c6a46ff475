// Pages' notifications through org.freedesktop.Notifications, over GDBus.
#include "web/notifications.h"

#include <algorithm>
#include <cstdio>

#include "guard.h"
#include "report/report.h"

namespace desktop {

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

struct Ticket {
  DesktopNotifications* owner;
  std::uint64_t key;
};

}  // namespace

DesktopNotifications::~DesktopNotifications() {
  for (Shown& shown : shown_) {
    g_signal_handler_disconnect(shown.notification, shown.closedHandler);
    g_object_unref(shown.notification);
  }
  if (bus_ != nullptr) {
    g_dbus_connection_signal_unsubscribe(bus_, closedSubscription_);
    g_dbus_connection_signal_unsubscribe(bus_, actionSubscription_);
    g_object_unref(bus_);
  }
}

bool DesktopNotifications::Connect() {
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
  for (auto [signal, subscription] : {std::pair{"NotificationClosed", &closedSubscription_},
                                      std::pair{"ActionInvoked", &actionSubscription_}}) {
    *subscription = g_dbus_connection_signal_subscribe(bus_, kService, kInterface, signal, kPath,
                                                       nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
                                                       OnServiceSignal, this, nullptr);
  }
  return true;
}

DesktopNotifications::Shown* DesktopNotifications::Find(std::uint64_t key) {
  auto it =
      std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.key == key; });
  return it != shown_.end() ? &*it : nullptr;
}

DesktopNotifications::Shown* DesktopNotifications::FindId(guint32 id) {
  auto it = std::find_if(shown_.begin(), shown_.end(),
                         [&](const Shown& s) { return s.id != 0 && s.id == id; });
  return it != shown_.end() ? &*it : nullptr;
}

void DesktopNotifications::Forget(std::uint64_t key) {
  auto it =
      std::find_if(shown_.begin(), shown_.end(), [&](const Shown& s) { return s.key == key; });
  if (it == shown_.end()) return;
  WebKitNotification* notification = it->notification;
  g_signal_handler_disconnect(notification, it->closedHandler);
  shown_.erase(it);
  g_object_unref(notification);
}

void DesktopNotifications::CloseOnDesktop(guint32 id) {
  g_dbus_connection_call(bus_, kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

void DesktopNotifications::Show(WebKitNotification* notification) {
  if (!Connect()) {
    webkit_notification_close(notification);
    return;
  }
  const std::uint64_t key = nextKey_++;
  g_object_ref(notification);
  gulong closed = g_signal_connect_data(
      notification, "closed", G_CALLBACK(OnPageClosed), new Ticket{this, key},
      [](gpointer data, GClosure*) { delete static_cast<Ticket*>(data); }, GConnectFlags{});
  shown_.push_back({key, notification, closed, 0, false});

  const gchar* title = webkit_notification_get_title(notification);
  const gchar* body = webkit_notification_get_body(notification);
  // The service may read the body as markup: the page's text is shown as it is written.
  gchar* escapedBody = g_markup_escape_text(body != nullptr ? body : "", -1);
  const gchar* actions[] = {"default", "Show", nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const gchar* app = g_get_application_name();
  GVariant* parameters =
      g_variant_new("(susss^asa{sv}i)", app != nullptr ? app : "velvetden", guint32{0}, "",
                    title != nullptr ? title : "", escapedBody, actions, &hints, gint32{-1});
  g_free(escapedBody);
  g_dbus_connection_call(bus_, kService, kPath, kInterface, "Notify", parameters,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnNotified,
                         new Ticket{this, key});
}

void DesktopNotifications::OnNotified(GObject* bus, GAsyncResult* result, gpointer data) {
  Guarded("a notification shown", [&] {
    auto* ticket = static_cast<Ticket*>(data);
    DesktopNotifications* self = ticket->owner;
    const std::uint64_t key = ticket->key;
    delete ticket;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    Shown* shown = self->Find(key);
    if (reply == nullptr) {
      report::Warn(std::string("the desktop did not show a notification: ") + error->message);
      g_error_free(error);
      if (shown != nullptr) {
        WebKitNotification* notification = shown->notification;
        g_object_ref(notification);
        self->Forget(key);
        webkit_notification_close(notification);
        g_object_unref(notification);
      }
      return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (shown == nullptr) return;
    if (shown->closedByPage) {
      self->Forget(key);
      self->CloseOnDesktop(id);
      return;
    }
    shown->id = id;
  });
}

void DesktopNotifications::OnPageClosed(WebKitNotification*, gpointer data) {
  Guarded("a notification closed by its page", [&] {
    auto* ticket = static_cast<Ticket*>(data);
    DesktopNotifications* self = ticket->owner;
    Shown* shown = self->Find(ticket->key);
    if (shown == nullptr) return;
    if (shown->id == 0) {
      shown->closedByPage = true;  // closed on the desktop once the service names it
      return;
    }
    guint32 id = shown->id;
    self->Forget(ticket->key);  // frees the ticket with the handler
    self->CloseOnDesktop(id);
  });
}

void DesktopNotifications::OnServiceSignal(GDBusConnection*, const gchar*, const gchar*,
                                           const gchar*, const gchar* signal, GVariant* parameters,
                                           gpointer data) {
  Guarded("a notification's signal", [&] {
    auto* self = static_cast<DesktopNotifications*>(data);
    guint32 id = 0;
    if (g_strcmp0(signal, "NotificationClosed") == 0 &&
        g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
      guint32 reason = 0;
      g_variant_get(parameters, "(uu)", &id, &reason);
      Shown* shown = self->FindId(id);
      if (shown == nullptr) return;
      WebKitNotification* notification = shown->notification;
      g_object_ref(notification);
      self->Forget(shown->key);
      webkit_notification_close(notification);
      g_object_unref(notification);
    } else if (g_strcmp0(signal, "ActionInvoked") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      Shown* shown = self->FindId(id);
      if (shown != nullptr && g_strcmp0(action, "default") == 0) {
        webkit_notification_clicked(shown->notification);
      }
    }
  });
}

}  // namespace desktop
