// The chat site's requests to sign in (HTTP authentication), asked in a dialog of the client's
// own: only for the site's origin, one at a time, a few in a row for one page (SignInRun), and
// nothing kept beyond the program's run.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <string>

#include "signal_connection.h"
#include "web/web_rules.h"

namespace desktop {

class SignIn {
 public:
  // siteOrigin: "scheme://host[:port]" of the chat site; "" answers no request.
  explicit SignIn(std::string siteOrigin) : siteOrigin_(std::move(siteOrigin)) {}
  ~SignIn();
  SignIn(const SignIn&) = delete;
  SignIn& operator=(const SignIn&) = delete;

  // A view's "authenticate": shows the dialog or refuses the request. Always handled.
  void Ask(WebKitWebView* view, WebKitAuthenticationRequest* request);
  // The view shows another page: its count starts afresh, and its open dialog goes.
  void NewPage(WebKitWebView* view);
  // The view goes.
  void Forget(WebKitWebView* view);

 private:
  static void OnResponse(GtkDialog* dialog, gint response, gpointer self);
  static void OnRequestGone(WebKitAuthenticationRequest* request, gpointer self);
  static void OnSignedIn(WebKitAuthenticationRequest* request, WebKitCredential*, gpointer self);

  enum class Answer {
    SignIn,  // with the user's credential
    Refuse,  // on without credentials
    None,    // the engine withdrew the request
  };
  // Answers the open request and closes the dialog.
  void Close(Answer answer);

  std::string siteOrigin_;
  std::map<WebKitWebView*, SignInRun> runs_;
  // The one open dialog, its request and the view it is for.
  WebKitWebView* view_ = nullptr;
  WebKitAuthenticationRequest* open_ = nullptr;
  GtkWidget* dialog_ = nullptr;
  GtkWidget* user_ = nullptr;
  GtkWidget* password_ = nullptr;
  // The view whose request the user answered, until the engine says whether it signed in.
  WebKitWebView* answered_ = nullptr;
  SignalConnection response_;
  SignalConnection cancelled_;
  SignalConnection authenticated_;
};

}  // namespace desktop
