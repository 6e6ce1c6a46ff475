// A page's script dialogs (alert, confirm, prompt) as the client's own dialogs: one at a time,
// never in the way of the client's navigation, and none more once a page shows them in a loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace desktop {

class ScriptDialogs {
 public:
  // A dialog that comes within this time of the last one's closing follows it back to back. A page
  // shows at most this many dialogs back to back: the next one, and every later one of the page,
  // is answered without being shown.
  static constexpr gint64 kLoopGap = G_TIME_SPAN_SECOND;
  static constexpr int kBackToBack = 3;

  // name: the control's name, for the lines on stderr. navigationPending: whether the client is
  // taking the view elsewhere, when the page's dialogs are answered at once.
  ScriptDialogs(WebKitWebView* view, std::string name, std::function<bool()> navigationPending);
  ~ScriptDialogs();
  ScriptDialogs(const ScriptDialogs&) = delete;
  ScriptDialogs& operator=(const ScriptDialogs&) = delete;

  // Closes the open dialog, if any, with the answer "no", so that the page goes on.
  void Dismiss();
  // The view's widgets are about to go.
  void Stop();

 private:
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static void OnResponse(GtkDialog* widget, gint response, gpointer self);

  void Show(WebKitScriptDialog* dialog);
  void Close(bool accepted);

  WebKitWebView* view_;
  std::string name_;
  std::function<bool()> navigationPending_;
  std::vector<gulong> handlers_;
  WebKitScriptDialog* open_ = nullptr;
  GtkWidget* widget_ = nullptr;
  GtkWidget* entry_ = nullptr;
  gint64 lastClosed_ = 0;
  int backToBack_ = 0;     // dialogs so far that followed the one before back to back
  bool silenced_ = false;  // the page showed dialogs in a loop
  bool stopped_ = false;
};

}  // namespace desktop
