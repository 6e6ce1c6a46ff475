// The fake notification service (fake_notifications), run for one test on the session's private
// bus: what it was asked, and the user's click on one of its notifications.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

#include "fake_service.h"

namespace desktop_test {

class NotificationService : public FakeService {
 public:
  struct Notified {
    guint32 id;
    guint32 replaces;
    std::string summary;
    std::string body;
  };

  explicit NotificationService(const std::string& record)
      : FakeService(FAKE_NOTIFICATIONS, record) {}

  // Every Notify call so far.
  std::vector<Notified> Notifies() const {
    std::vector<Notified> calls;
    for (const std::vector<std::string>& fields : Calls()) {
      if (fields.size() == 6 && fields[0] == "Notify") {
        calls.push_back({static_cast<guint32>(std::stoul(fields[1])),
                         static_cast<guint32>(std::stoul(fields[2])), fields[4], fields[5]});
      }
    }
    return calls;
  }
  // The ids of every CloseNotification call so far.
  std::vector<guint32> Closed() const {
    std::vector<guint32> ids;
    for (const std::vector<std::string>& fields : Calls()) {
      if (fields.size() == 2 && fields[0] == "CloseNotification") {
        ids.push_back(static_cast<guint32>(std::stoul(fields[1])));
      }
    }
    return ids;
  }
  // The user clicks the notification.
  void Activate(guint32 id) const { Call("Activate", g_variant_new("(u)", id)); }
  // The user clicks one of the notification's buttons, by its action's name.
  void Invoke(guint32 id, const std::string& action) const {
    Call("InvokeAction", g_variant_new("(us)", id, action.c_str()));
  }

 private:
  static void Call(const char* method, GVariant* parameters) {
    FakeService::Call("org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                      "org.freedesktop.Notifications", method, parameters);
  }
};

}  // namespace desktop_test
