#include "attention.h"

#include "face_context.h"
#include "widgets/window.h"

namespace desktop {

Attention::~Attention() = default;

DesktopWindow* Attention::WindowOf(GtkWidget* view) const {
  GtkWidget* toplevel = gtk_widget_get_toplevel(view);
  for (DesktopWindow* window : face_.Windows()) {
    if (window->Toplevel() == toplevel) return window;
  }
  return nullptr;
}

bool Attention::ProgramFocused() const {
  GList* toplevels = gtk_window_list_toplevels();
  bool focused = false;
  for (GList* item = toplevels; item != nullptr && !focused; item = item->next) {
    auto* toplevel = GTK_WINDOW(item->data);
    if (!gtk_window_is_active(toplevel)) continue;
    // The program's windows, and what stands over them: their boxes and menus.
    for (GtkWindow* window = toplevel; window != nullptr && !focused;
         window = gtk_window_get_transient_for(window)) {
      for (DesktopWindow* own : face_.Windows()) {
        if (GTK_WINDOW(own->Toplevel()) == window) focused = true;
      }
    }
  }
  g_list_free(toplevels);
  return focused;
}

void Attention::Call(GtkWidget* view) {
  if (ProgramFocused()) return;
  if (DesktopWindow* window = WindowOf(view)) {
    gtk_window_set_urgency_hint(GTK_WINDOW(window->Toplevel()), TRUE);
    askedForAttention_ = true;
  }
  ++count_;
  UpdateLauncher();
}

void Attention::Answer(GtkWidget* view) {
  // Brought forward as any of the program's windows is, under another copy's box if one is up.
  if (DesktopWindow* window = WindowOf(view)) window->Present();
}

void Attention::Seen() {
  if (askedForAttention_) {
    for (DesktopWindow* window : face_.Windows()) {
      gtk_window_set_urgency_hint(GTK_WINDOW(window->Toplevel()), FALSE);
    }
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
