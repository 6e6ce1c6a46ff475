// Pages' notifications on the desktop's notification service (org.freedesktop.Notifications on
// the session bus).
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <vector>

namespace desktop {

class DesktopNotifications {
 public:
  DesktopNotifications() = default;
  ~DesktopNotifications();
  DesktopNotifications(const DesktopNotifications&) = delete;
  DesktopNotifications& operator=(const DesktopNotifications&) = delete;

  // Shows a page's notification. When the page closes it the desktop's goes too; when the user
  // closes or clicks the desktop's, the page hears of it.
  void Show(WebKitNotification* notification);

 private:
  struct Shown {
    std::uint64_t key;  // ours, known before the service answers with its id
    WebKitNotification* notification;
    gulong closedHandler;
    guint32 id;  // the service's; 0 until it answers
    bool closedByPage;
  };

  bool Connect();
  Shown* Find(std::uint64_t key);
  Shown* FindId(guint32 id);
  void Forget(std::uint64_t key);
  void CloseOnDesktop(guint32 id);

  static void OnNotified(GObject* bus, GAsyncResult* result, gpointer data);
  static void OnPageClosed(WebKitNotification* notification, gpointer data);
  static void OnServiceSignal(GDBusConnection* bus, const gchar* sender, const gchar* path,
                              const gchar* interface, const gchar* signal, GVariant* parameters,
                              gpointer self);

  GDBusConnection* bus_ = nullptr;
  bool unavailable_ = false;
  guint closedSubscription_ = 0;
  guint actionSubscription_ = 0;
  std::uint64_t nextKey_ = 1;
  std::vector<Shown> shown_;
};

}  // namespace desktop
