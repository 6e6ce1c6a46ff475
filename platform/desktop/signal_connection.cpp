/*
 * Holds a handler id with a weak reference to its instance. Each check first takes a strong
 * reference from the weak one, so a finalized instance reads as null, and releases it afterwards.
 */
#include "signal_connection.h"

namespace desktop {

SignalConnection::SignalConnection(gpointer instance, const char* signal, GCallback handler,
                                   gpointer data, GConnectFlags flags)
    : id_(g_signal_connect_data(instance, signal, handler, data, nullptr, flags)) {
  // A failed connect (id 0) leaves the weak reference empty, so the connection reads as
  // disconnected.
  g_weak_ref_init(&instance_, id_ != 0 ? instance : nullptr);
}

SignalConnection::SignalConnection(SignalConnection&& other) noexcept : id_(other.id_) {
  // The strong reference from g_weak_ref_get is dropped once the new weak reference holds the
  // instance.
  gpointer instance = g_weak_ref_get(&other.instance_);
  g_weak_ref_init(&instance_, instance);
  if (instance != nullptr) g_object_unref(instance);
  // The source is left empty, so its own destructor disconnects nothing.
  g_weak_ref_set(&other.instance_, nullptr);
  other.id_ = 0;
}

SignalConnection& SignalConnection::operator=(SignalConnection&& other) noexcept {
  if (this == &other) return *this;
  // This connection's own handler goes first; it is not carried over.
  Disconnect();
  gpointer instance = g_weak_ref_get(&other.instance_);
  g_weak_ref_set(&instance_, instance);
  if (instance != nullptr) g_object_unref(instance);
  id_ = other.id_;
  g_weak_ref_set(&other.instance_, nullptr);
  other.id_ = 0;
  return *this;
}

bool SignalConnection::Connected() const {
  if (id_ == 0) return false;
  gpointer instance = g_weak_ref_get(&instance_);
  if (instance == nullptr) return false;
  bool connected = g_signal_handler_is_connected(instance, id_) != 0;
  g_object_unref(instance);
  return connected;
}

void SignalConnection::Disconnect() {
  if (gpointer instance = g_weak_ref_get(&instance_); instance != nullptr) {
    // Checked first: GLib warns when asked to disconnect a handler id it no longer has.
    if (id_ != 0 && g_signal_handler_is_connected(instance, id_)) {
      g_signal_handler_disconnect(instance, id_);
    }
    g_object_unref(instance);
  }
  g_weak_ref_set(&instance_, nullptr);
  id_ = 0;
}

}  // namespace desktop
