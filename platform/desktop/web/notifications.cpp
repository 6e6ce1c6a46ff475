// Pages' notifications through org.freedesktop.Notifications, over GDBus.
#include "web/notifications.h"

#include <algorithm>
#include <utility>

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

void CloseId(GDBusConnection* bus, guint32 id) {
  g_dbus_connection_call(bus, kService, kPath, kInterface, "CloseNotification",
                         g_variant_new("(u)", id), nullptr, G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         nullptr, nullptr);
}

}  // namespace

DesktopNotifications::DesktopNotifications(Attention& attention, const MonotonicClock& clock)
    : attention_(attention), clock_(clock) {}

DesktopNotifications::~DesktopNotifications() {
  WithdrawAll();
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

DesktopNotifications::Notice* DesktopNotifications::Find(std::uint64_t key) {
  auto it = std::find_if(notices_.begin(), notices_.end(),
                         [&](const auto& notice) { return notice->key == key; });
  return it != notices_.end() ? it->get() : nullptr;
}

DesktopNotifications::Notice* DesktopNotifications::FindId(guint32 id) {
  auto it = std::find_if(notices_.begin(), notices_.end(),
                         [&](const auto& notice) { return notice->id != 0 && notice->id == id; });
  return it != notices_.end() ? it->get() : nullptr;
}

DesktopNotifications::Notice& DesktopNotifications::NoticeOf(WebKitWebView* view) {
  for (const auto& notice : notices_) {
    if (notice->view == view) return *notice;
  }
  return *notices_.emplace_back(std::make_unique<Notice>(*this, view, nextKey_++, clock_));
}

void DesktopNotifications::ClosePage(Notice& notice) {
  WebKitNotification* page = notice.page;
  if (page == nullptr) return;
  notice.pageClosed.Disconnect();
  notice.page = nullptr;
  webkit_notification_close(page);
  g_object_unref(page);
}

void DesktopNotifications::CloseOnDesktop(Notice& notice) {
  // While the service has not named it yet, its answer closes it.
  if (notice.id == 0 || bus_ == nullptr) return;
  CloseId(bus_, std::exchange(notice.id, 0));
}

void DesktopNotifications::Show(WebKitWebView* view, WebKitNotification* notification) {
  if (!Connect()) {
    webkit_notification_close(notification);
    return;
  }
  Notice& notice = NoticeOf(view);
  switch (notice.pace.Judge()) {
    case NotificationPace::Verdict::Show:
      break;
    case NotificationPace::Verdict::DropAndReport: {
      const gchar* uri = webkit_web_view_get_uri(view);
      report::Info(std::string(uri != nullptr ? uri : "a page") +
                   " shows notifications faster than " +
                   std::to_string(NotificationPace::kPerSecond) + " a second; the rest dropped");
      [[fallthrough]];
    }
    case NotificationPace::Verdict::Drop:
      webkit_notification_close(notification);
      return;
  }
  ClosePage(notice);
  notice.page = WEBKIT_NOTIFICATION(g_object_ref(notification));
  notice.pageClosed = SignalConnection(notification, "closed", G_CALLBACK(OnPageClosed), &notice);
  attention_.Call(GTK_WIDGET(view));
  if (notice.asking) {
    notice.askAgain = true;  // the newest goes out once the service has answered
    return;
  }
  Ask(notice);
}

void DesktopNotifications::Ask(Notice& notice) {
  const gchar* title = webkit_notification_get_title(notice.page);
  const gchar* body = webkit_notification_get_body(notice.page);
  // The service may read the body as markup: the page's text is shown as it is written.
  gchar* escapedBody = g_markup_escape_text(body != nullptr ? body : "", -1);
  const gchar* actions[] = {"default", "Show", nullptr};
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  const gchar* app = g_get_application_name();
  // The view's notification on the desktop is replaced, not joined by another.
  GVariant* parameters =
      g_variant_new("(susss^asa{sv}i)", app != nullptr ? app : "velvetden", notice.id, "",
                    title != nullptr ? title : "", escapedBody, actions, &hints, gint32{-1});
  g_free(escapedBody);
  notice.asking = true;
  notice.askAgain = false;
  g_dbus_connection_call(bus_, kService, kPath, kInterface, "Notify", parameters,
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, OnNotified,
                         new Ticket{this, notice.key});
}

void DesktopNotifications::Withdraw(WebKitWebView* view) {
  for (const auto& notice : notices_) {
    if (notice->view != view) continue;
    ClosePage(*notice);
    CloseOnDesktop(*notice);
    notice->pace.NewPage();
  }
}

void DesktopNotifications::Forget(WebKitWebView* view) {
  Withdraw(view);
  std::erase_if(notices_, [&](const auto& notice) { return notice->view == view; });
}

void DesktopNotifications::WithdrawAll() {
  for (const auto& notice : notices_) {
    ClosePage(*notice);
    CloseOnDesktop(*notice);
  }
  notices_.clear();
  // The calls leave before the program does.
  if (bus_ != nullptr) g_dbus_connection_flush_sync(bus_, nullptr, nullptr);
}

void DesktopNotifications::OnNotified(GObject* bus, GAsyncResult* result, gpointer data) {
  Guarded("a notification shown", [&] {
    auto* ticket = static_cast<Ticket*>(data);
    DesktopNotifications* self = ticket->owner;
    Notice* notice = self->Find(ticket->key);
    delete ticket;
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply == nullptr) {
      report::Warn(std::string("the desktop did not show a notification: ") + error->message);
      g_error_free(error);
      if (notice != nullptr) {
        notice->asking = false;
        ClosePage(*notice);
      }
      return;
    }
    guint32 id = 0;
    g_variant_get(reply, "(u)", &id);
    g_variant_unref(reply);
    if (notice == nullptr) {
      // The view went while the service was answering.
      CloseId(G_DBUS_CONNECTION(bus), id);
      return;
    }
    notice->asking = false;
    notice->id = id;
    if (notice->page == nullptr) {
      self->CloseOnDesktop(*notice);  // closed by its page, or its page was left, meanwhile
    } else if (notice->askAgain) {
      self->Ask(*notice);
    }
  });
}

void DesktopNotifications::OnPageClosed(WebKitNotification*, gpointer data) {
  Guarded("a notification closed by its page", [&] {
    auto* notice = static_cast<Notice*>(data);
    notice->pageClosed.Disconnect();
    g_object_unref(notice->page);
    notice->page = nullptr;
    // One whose Notify is on its way is closed on the desktop once the service answers.
    if (!notice->asking) notice->owner.CloseOnDesktop(*notice);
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
      if (Notice* notice = self->FindId(id)) {
        notice->id = 0;
        ClosePage(*notice);
      }
    } else if (g_strcmp0(signal, "ActionInvoked") == 0 &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
      const gchar* action = nullptr;
      g_variant_get(parameters, "(u&s)", &id, &action);
      Notice* notice = self->FindId(id);
      if (notice == nullptr || g_strcmp0(action, "default") != 0) return;
      // The user answers the page's call: its window comes forward, and the page hears of it.
      self->attention_.Answer(GTK_WIDGET(notice->view));
      if (notice->page != nullptr) webkit_notification_clicked(notice->page);
    }
  });
}

}  // namespace desktop
