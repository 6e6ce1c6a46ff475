#include "attention.h"

#include <gdk/gdkx.h>

#include <algorithm>

namespace desktop {

Attention::Attention(std::function<std::vector<GtkWindow*>()> windows)
    : windows_(std::move(windows)) {}

Attention::~Attention() = default;

bool Attention::ProgramFocused() const {
  std::vector<GtkWindow*> windows = windows_();
  GList* toplevels = gtk_window_list_toplevels();
  bool focused = false;
  for (GList* item = toplevels; item != nullptr && !focused; item = item->next) {
    auto* toplevel = GTK_WINDOW(item->data);
    if (!gtk_window_is_active(toplevel)) continue;
    // The program's windows, and what stands over them: their boxes and menus.
    for (GtkWindow* window = toplevel; window != nullptr && !focused;
         window = gtk_window_get_transient_for(window)) {
      focused = std::find(windows.begin(), windows.end(), window) != windows.end();
    }
  }
  g_list_free(toplevels);
  return focused;
}

void Attention::Call(GtkWidget* view) {
  if (ProgramFocused()) return;
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  if (GTK_IS_WINDOW(toplevel)) {
    gtk_window_set_urgency_hint(GTK_WINDOW(toplevel), TRUE);
    askedForAttention_ = true;
  }
  ++count_;
  UpdateLauncher();
}

void Attention::Answer(GtkWidget* view) {
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  if (!GTK_IS_WINDOW(toplevel) || !gtk_widget_get_realized(toplevel)) return;
  // No input event carries the activation: the server's time now stands for the user's click.
  gtk_window_present_with_time(GTK_WINDOW(toplevel),
                               gdk_x11_get_server_time(gtk_widget_get_window(toplevel)));
}

void Attention::Seen() {
  if (askedForAttention_) {
    for (GtkWindow* window : windows_()) gtk_window_set_urgency_hint(window, FALSE);
    askedForAttention_ = false;
  }
  if (count_ == 0) return;
  count_ = 0;
  UpdateLauncher();
}

void Attention::UpdateLauncher() {
  // A signal that nobody listens to costs nothing; without a session bus there is no launcher.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) return;
  GVariantBuilder properties;
  g_variant_builder_init(&properties, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&properties, "{sv}", "count", g_variant_new_int64(count_));
  g_variant_builder_add(&properties, "{sv}", "count-visible", g_variant_new_boolean(count_ > 0));
  g_dbus_connection_emit_signal(bus, nullptr, kLauncherPath, kLauncherInterface, "Update",
                                g_variant_new("(sa{sv})", kLauncherApp, &properties), nullptr);
  g_object_unref(bus);
}

}  // namespace desktop
