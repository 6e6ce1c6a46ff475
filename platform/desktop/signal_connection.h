// One GLib signal handler's connection, owned: it is dropped when its owner goes. A widget may be
// destroyed before the owner of a connection to it, and another part may have dropped the handler
// already: the connection then touches nothing, so that GLib never warns of a handler it does not
// know and a freed instance is never read.
#pragma once

#include <glib-object.h>

namespace desktop {

class SignalConnection {
 public:
  SignalConnection() = default;
  // Connects handler to a signal of a GObject, with data as its last argument.
  SignalConnection(gpointer instance, const char* signal, GCallback handler, gpointer data,
                   GConnectFlags flags = GConnectFlags{});
  ~SignalConnection() { Disconnect(); }
  SignalConnection(SignalConnection&& other) noexcept;
  SignalConnection& operator=(SignalConnection&& other) noexcept;
  SignalConnection(const SignalConnection&) = delete;
  SignalConnection& operator=(const SignalConnection&) = delete;

  // Whether the instance is alive and the handler still connected to it.
  bool Connected() const;
  // Drops the handler if it is still connected to a living instance; afterwards this is empty.
  void Disconnect();

 private:
  // Weak, so that a destroyed instance reads as gone; a GWeakRef must not move, hence the moves
  // by hand.
  mutable GWeakRef instance_{};
  gulong id_ = 0;
};

}  // namespace desktop
