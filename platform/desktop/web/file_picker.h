// A page's file input: the desktop's own file chooser (its portal where there is one), modal to
// the view's window, one at a time; the page gets the files the user picked and nothing else.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "signal_connection.h"

namespace desktop {

class FilePicker {
 public:
  FilePicker() = default;
  ~FilePicker();
  FilePicker(const FilePicker&) = delete;
  FilePicker& operator=(const FilePicker&) = delete;

  // A view's "run-file-chooser": shows the chooser or refuses the request. Always handled.
  void Ask(WebKitWebView* view, WebKitFileChooserRequest* request);
  // The view goes: its chooser goes with it, and its page gets nothing.
  void Forget(WebKitWebView* view);

 private:
  static void OnResponse(GtkNativeDialog* chooser, gint response, gpointer self);
  // Gives the page what the user picked (accepted) or nothing, and lets the chooser go.
  void Close(bool accepted);

  WebKitWebView* view_ = nullptr;
  WebKitFileChooserRequest* open_ = nullptr;
  GtkFileChooserNative* chooser_ = nullptr;
  SignalConnection response_;
};

}  // namespace desktop
