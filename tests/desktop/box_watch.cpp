// Dialogs seen and answered through the X server, with real keys.
#include "box_watch.h"

#include <algorithm>

#include "desktop_support.h"

namespace desktop_test {

// The constructor starts a 20 ms GLib timeout that calls Look. Look runs only while the default
// main context is iterated, for example by Pump or PumpUntil.
DialogWatch::DialogWatch() {
  source_ = g_timeout_add(20, Look, this);
}

// Removing the source keeps Look from being called with this watch after it is gone.
DialogWatch::~DialogWatch() {
  g_source_remove(source_);
}

// Each tick walks all toplevels. The first tick that finds a mapped, watched window stamps it and
// calls Seen. A later tick answers it once answerAfter has passed: 800 ms is 800000 µs of
// monotonic time.
gboolean DialogWatch::Look(gpointer data) {
  auto* self = static_cast<DialogWatch*>(data);
  GList* tops = gtk_window_list_toplevels();
  std::size_t onScreen = 0;
  for (GList* l = tops; l != nullptr; l = l->next) {
    auto* widget = GTK_WIDGET(l->data);
    // Unmapped windows are neither noted nor counted.
    if (!gtk_widget_get_mapped(widget) || !self->Watches(widget)) continue;
    ++onScreen;
    gint64 now = g_get_monotonic_time();
    auto* shownAt = static_cast<gint64*>(g_object_get_data(G_OBJECT(widget), "watch-shown"));
    if (shownAt == nullptr) {
      self->Seen(widget);
      // The stamp lives on the widget and is freed when the widget goes. While it is there, the
      // widget is not Seen again.
      g_object_set_data_full(G_OBJECT(widget), "watch-shown", new gint64(now),
                             [](gpointer p) { delete static_cast<gint64*>(p); });
    } else if (!g_object_get_data(G_OBJECT(widget), "watch-answered") &&
               now - *shownAt >= self->answerAfter.count() * 1000) {
      // The widget is marked before it is answered, so later ticks never answer a dialog twice
      // while it stays mapped.
      g_object_set_data(G_OBJECT(widget), "watch-answered", widget);
      // timeout 3 bounds xdotool's --sync wait for the activation.
      Command(
          {"timeout", "3", "xdotool", "windowactivate", "--sync", std::to_string(XidOf(widget))});
      self->Answer();
      self->lastAnswered = g_get_monotonic_time();
    }
  }
  // Only dialogs mapped during the same tick count together.
  self->mostAtOnce = std::max(self->mostAtOnce, onScreen);
  g_list_free(tops);
  return G_SOURCE_CONTINUE;
}

bool BoxWatch::Watches(GtkWidget* window) const {
  return GTK_IS_MESSAGE_DIALOG(window);
}

void BoxWatch::Seen(GtkWidget* window) {
  gchar* text = nullptr;
  // The text property is a copy, and it is freed below.
  g_object_get(window, "text", &text, nullptr);
  const gchar* title = gtk_window_get_title(GTK_WINDOW(window));
  // A null title or text is stored as an empty string.
  seen.push_back({title != nullptr ? title : "", text != nullptr ? text : ""});
  g_free(text);
}

void BoxWatch::Answer() {
  // The user presses Return on the box.
  Command({"xdotool", "key", "Return"});
}

}  // namespace desktop_test
