// The network monitor's and logind's news, as callbacks.
#include "linux/system_events.h"

#include <gio/gio.h>

#include <string>
#include <utility>

#include "report/report.h"

namespace linux_platform {

struct NetworkWatch::Impl {
  std::function<void()> onBack;
  GNetworkMonitor* monitor = nullptr;  // GIO's, for the whole process
  bool available = false;
  gulong changed = 0;
  gulong notified = 0;

  // Monitors tell a change either way (a new route, a changed availability): the transition is
  // what counts.
  void Look() {
    const bool now = g_network_monitor_get_network_available(monitor) != FALSE;
    const bool back = now && !available;
    available = now;
    if (back && onBack) onBack();
  }
  static void OnChanged(GNetworkMonitor*, gboolean, gpointer self) {
    static_cast<Impl*>(self)->Look();
  }
  static void OnNotified(GObject*, GParamSpec*, gpointer self) { static_cast<Impl*>(self)->Look(); }
};

NetworkWatch::NetworkWatch(std::function<void()> onBack) : impl_(std::make_unique<Impl>()) {
  impl_->onBack = std::move(onBack);
  impl_->monitor = g_network_monitor_get_default();
  impl_->available = g_network_monitor_get_network_available(impl_->monitor) != FALSE;
  impl_->changed =
      g_signal_connect(impl_->monitor, "network-changed", G_CALLBACK(Impl::OnChanged), impl_.get());
  impl_->notified = g_signal_connect(impl_->monitor, "notify::network-available",
                                     G_CALLBACK(Impl::OnNotified), impl_.get());
}

NetworkWatch::~NetworkWatch() {
  g_signal_handler_disconnect(impl_->monitor, impl_->changed);
  g_signal_handler_disconnect(impl_->monitor, impl_->notified);
}

struct WakeWatch::Impl {
  std::function<void()> onWoke;
  GCancellable* cancellable = g_cancellable_new();
  GDBusConnection* bus = nullptr;
  guint subscription = 0;

  static void OnBus(GObject*, GAsyncResult* result, gpointer data) {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_finish(result, &error);
    if (bus == nullptr) {
      // Cancelled: the watch is gone, and with it data. Said once, however often it is watched.
      static bool said = false;
      if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && !said) {
        said = true;
        report::Info(std::string("waking from sleep goes unnoticed: no system bus (") +
                     error->message + ")");
      }
      g_error_free(error);
      return;
    }
    // The bus is GIO's one for the process, which by default ends the process when the bus
    // daemon goes: a restarted daemon must not take the program with it.
    g_dbus_connection_set_exit_on_close(bus, FALSE);
    auto* self = static_cast<Impl*>(data);
    self->bus = bus;
    self->subscription = g_dbus_connection_signal_subscribe(
        bus, "org.freedesktop.login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
        "/org/freedesktop/login1", nullptr, G_DBUS_SIGNAL_FLAGS_NONE, OnSignal, self, nullptr);
  }

  static void OnSignal(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer data) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
    gboolean goingToSleep = TRUE;
    g_variant_get(parameters, "(b)", &goingToSleep);
    auto* self = static_cast<Impl*>(data);
    if (!goingToSleep && self->onWoke) self->onWoke();
  }
};

WakeWatch::WakeWatch(std::function<void()> onWoke) : impl_(std::make_unique<Impl>()) {
  impl_->onWoke = std::move(onWoke);
  g_bus_get(G_BUS_TYPE_SYSTEM, impl_->cancellable, Impl::OnBus, impl_.get());
}

WakeWatch::~WakeWatch() {
  g_cancellable_cancel(impl_->cancellable);
  g_object_unref(impl_->cancellable);
  if (impl_->bus != nullptr) {
    g_dbus_connection_signal_unsubscribe(impl_->bus, impl_->subscription);
    g_object_unref(impl_->bus);
  }
}

}  // namespace linux_platform
