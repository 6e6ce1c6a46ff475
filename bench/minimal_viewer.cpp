// minimal_viewer: the least a GTK 3 + WebKitGTK program can be that shows a page: one window with
// one web view on the address given, on the default web context and settings. The benchmark
// compares the client with it.
//
//   minimal_viewer [--marquee] ADDRESS
//
// --marquee adds what any program with the client's turning title must do and nothing more: the
// title turns by one character every 500 ms, the icon has a fixed name, and the web processes run
// in the sandbox. Set beside the client, it shows what the marquee alone costs.
//
// SIGUSR2 opens one more such window on the same address, so that the benchmark can measure
// what a second window costs; nothing else is added.
#include <glib-unix.h>
#include <gtk/gtk.h>
#include <signal.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr guint kTurnMs = 500;

bool marquee = false;
GtkWindow* first = nullptr;
std::string title = "VelvetDen - Westside Chat - ";

gboolean OnTurn(gpointer) {
  title = title.substr(1) + title.front();
  gtk_window_set_title(first, title.c_str());
  return G_SOURCE_CONTINUE;
}

void OpenWindow(const char* address) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), kWidth, kHeight);
  gtk_window_set_title(GTK_WINDOW(window), marquee ? title.c_str() : "minimal_viewer");
  if (marquee) gtk_window_set_icon_name(GTK_WINDOW(window), "velvetden");
  if (first == nullptr) first = GTK_WINDOW(window);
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
  marquee = argc == 3 && std::strcmp(argv[1], "--marquee") == 0;
  if (argc != (marquee ? 3 : 2)) {
    std::fprintf(stderr, "usage: minimal_viewer [--marquee] ADDRESS\n");
    return 2;
  }
  const char* address = argv[argc - 1];
  if (marquee) {
    webkit_web_context_set_sandbox_enabled(webkit_web_context_get_default(), TRUE);
    g_timeout_add(kTurnMs, OnTurn, nullptr);
  }
  g_unix_signal_add(SIGUSR2, OnSecondWindow, const_cast<char*>(address));
  g_unix_signal_add(SIGTERM, OnEnd, nullptr);
  OpenWindow(address);
  gtk_main();
  return 0;
}
