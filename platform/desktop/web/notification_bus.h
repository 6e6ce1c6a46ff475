// The desktop's notification service (org.freedesktop.Notifications on the session bus): the one
// connection, call and signal subscription through which every notification of the program goes,
// the pages' and the downloads' alike.
#pragma once

#include <gio/gio.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace desktop {

class NotificationBus {
 public:
  // What the service says of the notifications it shows; each listener picks its own by id.
  class Listener {
   public:
    virtual void Closed(guint32 /*id*/) {}
    virtual void ActionInvoked(guint32 /*id*/, const std::string& /*action*/) {}

   protected:
    ~Listener() = default;
  };

  NotificationBus() = default;
  ~NotificationBus();
  NotificationBus(const NotificationBus&) = delete;
  NotificationBus& operator=(const NotificationBus&) = delete;

  // The listener hears the service's signals from now on; it must outlive the bus.
  void Listen(Listener& listener) { listeners_.push_back(&listener); }
  // Reaches the service's bus once; false, said once, when there is no session bus.
  bool Connect();
  // Asks the service to show a notification, in place of `replaces` (0: none). The body is
  // plain text: the service may read markup, so it is escaped here. actions: key, label pairs.
  // answered: the service's id for it, or 0 when the service did not show it (reported); never
  // called once the bus is gone.
  void Notify(guint32 replaces, const std::string& summary, const std::string& body,
              const std::vector<std::string>& actions, std::function<void(guint32)> answered);
  void Close(guint32 id);
  // The calls on their way leave before the program does.
  void Flush();

 private:
  static void OnSignal(GDBusConnection* bus, const gchar* sender, const gchar* path,
                       const gchar* interface, const gchar* signal, GVariant* parameters,
                       gpointer self);
  static void OnNotified(GObject* bus, GAsyncResult* result, gpointer ticket);

  GDBusConnection* bus_ = nullptr;
  bool unavailable_ = false;
  std::vector<guint> subscriptions_;
  std::vector<Listener*> listeners_;
  // Answers that come after the bus has gone find it gone.
  std::shared_ptr<NotificationBus*> alive_ = std::make_shared<NotificationBus*>(this);
};

}  // namespace desktop
