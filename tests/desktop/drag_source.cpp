// A file manager's part in a drag, for the tests: a small window whose one spot offers a file's
// address as text/uri-list, as a file manager offers a file dragged out of it.
//   drag_source URI READY
// READY gets "X Y" once the spot is on the screen: its centre, in screen pixels.
#include <gtk/gtk.h>

#include <cstdio>
#include <string>

namespace {

std::string uri;
std::string ready;

void OnDataGet(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint, gpointer) {
  gchar* uris[] = {uri.data(), nullptr};
  gtk_selection_data_set_uris(data, uris);
}

// Once drawn, where it is: the window manager may have placed it elsewhere.
gboolean OnDraw(GtkWidget* widget, cairo_t*, gpointer) {
  static bool told = false;
  if (told) return FALSE;
  told = true;
  int x = 0, y = 0;
  gdk_window_get_origin(gtk_widget_get_window(widget), &x, &y);
  GtkAllocation a;
  gtk_widget_get_allocation(widget, &a);
  const std::string where =
      std::to_string(x + a.x + a.width / 2) + " " + std::to_string(y + a.y + a.height / 2) + "\n";
  g_file_set_contents(ready.c_str(), where.c_str(), -1, nullptr);
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s URI READY\n", argv[0]);
    return 2;
  }
  uri = argv[1];
  ready = argv[2];
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_set_default_size(GTK_WINDOW(window), 160, 160);
  gtk_window_move(GTK_WINDOW(window), 900, 100);
  GtkWidget* spot = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(spot), gtk_label_new("drag me"));
  gtk_container_add(GTK_CONTAINER(window), spot);
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
  gtk_drag_source_set(spot, GDK_BUTTON1_MASK, targets, 1, GDK_ACTION_COPY);
  g_signal_connect(spot, "drag-data-get", G_CALLBACK(OnDataGet), nullptr);
  g_signal_connect(spot, "draw", G_CALLBACK(OnDraw), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
