#include "popup_menu.h"

#include <gtk/gtk.h>

#include <memory>
#include <vector>

#include "signal_connection.h"
#include "widgets/control_slots.h"
#include "widgets/window.h"

namespace desktop {

namespace {

// A popup menu that runs until an item is chosen or the menu is dismissed.
struct Popup {
  struct Entry {
    Popup* popup;
    runtime::MenuItem* item;
  };
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  runtime::MenuItem* chosen = nullptr;
  bool closing = false;
  std::vector<std::unique_ptr<Entry>> entries;
  ~Popup() { g_main_loop_unref(loop); }

  GtkWidget* Build(runtime::MenuItem& menu) {
    GtkWidget* gtkMenu = gtk_menu_new();
    for (runtime::MenuItem* item : menu.Items()) {
      if (!item->Visible()) continue;
      GtkWidget* widget = nullptr;
      if (item->IsSeparator()) {
        widget = gtk_separator_menu_item_new();
      } else {
        widget = gtk_menu_item_new_with_mnemonic(Mnemonic(item->Caption()).c_str());
        gtk_widget_set_sensitive(widget, item->Enabled());
        if (!item->Items().empty()) {
          gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), Build(*item));
        } else {
          entries.push_back(std::make_unique<Entry>(Entry{this, item}));
          g_signal_connect_data(widget, "activate", G_CALLBACK(OnActivate), entries.back().get(),
                                nullptr, GConnectFlags{});
        }
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), widget);
      gtk_widget_show(widget);
    }
    return gtkMenu;
  }

  static void OnActivate(GtkMenuItem*, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    entry->popup->chosen = entry->item;
  }

  // The menu goes away before its chosen item is activated: leave the loop only after that.
  static void OnDeactivate(GtkMenuShell*, gpointer data) {
    auto* popup = static_cast<Popup*>(data);
    popup->closing = true;
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer p) -> gboolean {
          g_main_loop_quit(static_cast<Popup*>(p)->loop);
          return G_SOURCE_REMOVE;
        },
        popup, nullptr);
  }
};

}  // namespace

runtime::MenuItem* RunPopupMenu(FaceContext& face, runtime::Form& form, runtime::MenuItem& menu) {
  Popup popup;
  GtkWidget* gtkMenu = popup.Build(menu);
  g_object_ref_sink(gtkMenu);
  DesktopWindow* window = face.WindowOf(form);
  if (window != nullptr) gtk_menu_attach_to_widget(GTK_MENU(gtkMenu), window->Toplevel(), nullptr);
  SignalConnection deactivate(gtkMenu, "deactivate", G_CALLBACK(Popup::OnDeactivate), &popup);
  GdkEvent* trigger = gtk_get_current_event();
  // Asked for from the keyboard, the menu comes up at the focused control, not at the pointer.
  GtkWidget* focus = nullptr;
  if (window != nullptr && trigger != nullptr && trigger->type == GDK_KEY_PRESS) {
    focus = gtk_window_get_focus(GTK_WINDOW(window->Toplevel()));
  }
  if (focus != nullptr && gtk_widget_get_mapped(focus)) {
    gtk_menu_popup_at_widget(GTK_MENU(gtkMenu), focus, GDK_GRAVITY_SOUTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, trigger);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(gtkMenu), trigger);
  }
  if (trigger != nullptr) gdk_event_free(trigger);
  // A menu that could not take the pointer is not shown: nothing to wait for.
  if (gtk_widget_get_visible(gtkMenu) || popup.closing) g_main_loop_run(popup.loop);
  deactivate.Disconnect();
  gtk_widget_destroy(gtkMenu);
  g_object_unref(gtkMenu);
  return popup.chosen;
}

}  // namespace desktop
