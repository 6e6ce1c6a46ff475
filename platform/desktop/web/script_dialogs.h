// A page's script dialogs (alert, confirm, prompt) as the client's own dialogs: one at a time,
// never in the way of the client's navigation, and none more once a page shows them in a loop.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "clock.h"
#include "signal_connection.h"
#include "web/web_rules.h"

namespace desktop {

class ScriptDialogs {
 public:
  // name: the control's name, for the lines on stderr. navigationPending: whether the client is
  // taking the view elsewhere, when the page's dialogs are answered at once. clock: the time of
  // the rule against dialogs in a loop (DialogLoop).
  ScriptDialogs(WebKitWebView* view, std::string name, std::function<bool()> navigationPending,
                const MonotonicClock& clock = SystemClock());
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
  std::vector<SignalConnection> handlers_;  // the view's
  SignalConnection response_;               // the open dialog's answer
  WebKitScriptDialog* open_ = nullptr;
  GtkWidget* widget_ = nullptr;
  GtkWidget* entry_ = nullptr;
  DialogLoop loop_;
  bool stopped_ = false;
};

}  // namespace desktop
