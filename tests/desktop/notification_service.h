// The fake notification service (fake_notifications), run for one test on the session's private
// bus: what it was asked, and the user's click on one of its notifications.
#pragma once

#include <gio/gio.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app_support.h"
#include "desktop_support.h"

namespace desktop_test {

class NotificationService {
 public:
  struct Notified {
    guint32 id;
    guint32 replaces;
    std::string summary;
    std::string body;
  };

  explicit NotificationService(const std::string& record)
      : record_(record), service_(Start(record)) {}

  // Whether the service owns its name on the bus.
  bool Ready() {
    return PumpUntil([&] { return g_file_test((record_ + ".ready").c_str(), G_FILE_TEST_EXISTS); });
  }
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
  void Activate(guint32 id) const {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
        "org.freedesktop.Notifications", "Activate", g_variant_new("(u)", id), nullptr,
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply != nullptr) g_variant_unref(reply);
    g_object_unref(bus);
  }

 private:
  static Started Start(const std::string& record) {
    for (const std::string& file : {record, record + ".ready"}) g_unlink(file.c_str());
    return Started(FAKE_NOTIFICATIONS, {record, record + ".ready"}, record + ".stderr");
  }
  std::vector<std::vector<std::string>> Calls() const {
    std::vector<std::vector<std::string>> calls;
    gchar** lines = g_strsplit(ReadFile(record_).c_str(), "\n", -1);
    for (gchar** line = lines; *line != nullptr; ++line) {
      if (**line == '\0') continue;
      gchar** fields = g_strsplit(*line, "\t", -1);
      calls.emplace_back(fields, fields + g_strv_length(fields));
      g_strfreev(fields);
    }
    g_strfreev(lines);
    return calls;
  }

  std::string record_;
  Started service_;
};

}  // namespace desktop_test
