#include "message_box.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include "guard.h"
#include "other_copies.h"
#include "signal_connection.h"
#include "widgets/window.h"

namespace desktop {

namespace {

// A window of another copy that comes up after a message box may take the focus from it, as a
// window manager gives new windows the focus: the box asks for it back, with the time it was
// opened at, so that the window manager gives it back only if the user has done nothing since.
struct BoxFocus {
  GtkWidget* box;
  guint32 time;
  guint check = 0;

  static void OnActiveChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<BoxFocus*>(data);
    if (gtk_window_is_active(GTK_WINDOW(self->box)) || self->check != 0) return;
    // The window manager names the window that has the focus a moment later.
    self->check = g_timeout_add(150, Check, self);
  }
  static gboolean Check(gpointer data) {
    return Guarded("a message box's focus", [&]() -> gboolean {
      auto* self = static_cast<BoxFocus*>(data);
      self->check = 0;
      // Never from another copy's box: the boxes would take the focus from each other forever.
      OtherCopysWindow other = ActiveWindowOfAnotherCopy(self->box);
      if (!gtk_window_is_active(GTK_WINDOW(self->box)) && other.xid != 0 && !other.box) {
        gtk_window_present_with_time(GTK_WINDOW(self->box), self->time);
      }
      return G_SOURCE_REMOVE;
    });
  }
  void Cancel() {
    if (check != 0) g_source_remove(check);
    check = 0;
  }
};

}  // namespace

void RunMessageBox(FaceContext& face, const std::string& caption, const std::string& text) {
  // A box belongs to the window whose handler opens it and goes away with that window.
  GtkWindow* owner = face.BoxOwner();
  runtime::Form* handlerOwner = face.Served() != nullptr ? face.Served()->HandlerOwner() : nullptr;
  if (DesktopWindow* window = handlerOwner != nullptr ? face.WindowOf(*handlerOwner) : nullptr) {
    owner = GTK_WINDOW(window->Toplevel());
  }
  GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_object_ref(dialog);
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (gtk_window_get_transient_for(GTK_WINDOW(dialog)) == nullptr) {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  }
  // The box stays above the program's windows and another copy's, also those that come up after
  // it, and asks for the focus with the time of the user's action: the one that started the
  // program while it is starting, else now.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_widget_realize(dialog);
  GdkWindow* surface = gtk_widget_get_window(dialog);
  guint32 time = face.StartingActionTime();
  if (time == 0) time = gdk_x11_get_server_time(surface);
  gdk_x11_window_set_user_time(surface, time);
  gtk_window_present_with_time(GTK_WINDOW(dialog), time);
  BoxFocus keeper{dialog, time};
  // The answer is the user's latest action; its time is gone once the box's loop has ended.
  guint32 answered = 0;
  {
    // A box whose owner went meanwhile went with it, and its handlers with it.
    SignalConnection active(dialog, "notify::is-active", G_CALLBACK(BoxFocus::OnActiveChanged),
                            &keeper);
    SignalConnection response(dialog, "response",
                              G_CALLBACK(+[](GtkDialog*, gint, gpointer answeredAt) {
                                *static_cast<guint32*>(answeredAt) = gtk_get_current_event_time();
                              }),
                              &answered);
    gtk_dialog_run(GTK_DIALOG(dialog));  // a nested loop: timers tick meanwhile
  }
  face.UserActed(answered);
  keeper.Cancel();
  GdkDisplay* display = gtk_widget_get_display(dialog);
  gtk_widget_destroy(dialog);
  // The box is gone from the X server before the program goes on: a running copy that this one
  // hands over to next must not find it still active and stay under it.
  gdk_display_sync(display);
  g_object_unref(dialog);
}

}  // namespace desktop
