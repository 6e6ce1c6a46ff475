// minimal_viewer: the least a GTK 3 + WebKitGTK program can be that shows a page: one window with
// one web view on the address given, on the default web context and settings. The benchmark
// compares the client with it.
//
//   minimal_viewer ADDRESS
//
// SIGUSR2 opens one more such window on the same address, so that the benchmark can measure
// what a second window costs; nothing else is added.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;

void OpenWindow(const char* address) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_title(GTK_WINDOW(window), "minimal_viewer");
  GtkWidget* view = webkit_web_view_new();
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), address);
  gtk_widget_show_all(window);
}

gboolean OnSecondWindow(gpointer address) {
  OpenWindow(static_cast<const char*>(address));
  return G_SOURCE_CONTINUE;
}

gboolean OnEnd(gpointer) {
  gtk_main_quit();
  return G_SOURCE_REMOVE;
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_viewer ADDRESS\n");
    return 2;
  }
  g_unix_signal_add(SIGUSR2, OnSecondWindow, argv[1]);
  g_unix_signal_add(SIGTERM, OnEnd, nullptr);
  OpenWindow(argv[1]);
  gtk_main();
  return 0;
}
