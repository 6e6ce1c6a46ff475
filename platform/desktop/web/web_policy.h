// What a page may make of its view beyond showing itself: which navigations a view follows,
// where new windows and links to other programs go, and what it refuses (downloads, permissions,
// printing). One policy serves every view of the face.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "runtime/faces.h"
#include "signal_connection.h"
#include "web/save_rules.h"
#include "web/web_rules.h"

namespace desktop {

class Attention;
class DesktopNotifications;
class Downloads;
class FileDrops;
class NotificationBus;
class FilePicker;
class SignIn;

// Programs started on a page's behalf, each with the address as its one argument, at the pace
// OutsideStartPace allows.
class OutsideStarts {
 public:
  OutsideStarts(runtime::DesktopServices& desktop, const MonotonicClock& clock)
      : desktop_(desktop), pace_(clock) {}
  // Starts the program for a Browser or SchemeHandler route; one line on stderr when the address
  // is dropped instead. true when a program was started.
  bool Open(const std::string& uri, AddressRoute route);

 private:
  runtime::DesktopServices& desktop_;
  OutsideStartPace pace_;
};

class WebPolicy {
 public:
  // siteBase: scheme and host of the chat site, without a trailing slash; its pages may show
  // desktop notifications. Empty: no page may.
  // clock: the time of the outside starts' pace.
  // desktop: where outside links go. attention: where notifications call for the user.
  WebPolicy(const std::string& siteBase, runtime::DesktopServices& desktop, Attention& attention,
            const MonotonicClock& clock = SystemClock());
  ~WebPolicy();
  WebPolicy(const WebPolicy&) = delete;
  WebPolicy& operator=(const WebPolicy&) = delete;

  // Once, on the shared context, before its first view: downloads, notification permissions and
  // certificate errors.
  void AttachContext(WebKitWebContext* context);
  // On every new view.
  void AttachView(WebKitWebView* view);
  // After AttachView, what fits its kind of view: the right-click menu's entries, and for chat
  // views the files dropped on them, which go to the page.
  void AttachKind(WebKitWebView* view, ViewKind kind);
  // The program ends: the pages' notifications go from the desktop.
  void WithdrawNotifications();
  // The address that the client itself last asked a view to load.
  static void SetClientAddress(WebKitWebView* view, const std::string& uri);
  // "scheme://host[:port]" of an address; "" when it has no such origin.
  static std::string OriginOf(const std::string& uri);
  // The address a view shows; "" before it shows any.
  static std::string ViewAddress(WebKitWebView* view);
  // "scheme://host[:port]" of an origin the engine names; "" for none.
  static std::string OriginText(WebKitSecurityOrigin* origin);
  // The window a view stands in, for the dialogs it brings up; nullptr while it stands in none.
  static GtkWindow* WindowOfView(WebKitWebView* view);
  // The secret with which the frames' dialogs are tagged (DialogTagScript), one per process.
  static const std::string& DialogToken();

 private:
  static gboolean OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                 WebKitPolicyDecisionType type, gpointer self);
  static GtkWidget* OnCreate(WebKitWebView* view, WebKitNavigationAction* action, gpointer self);
  static gboolean OnPermission(WebKitWebView* view, WebKitPermissionRequest* request,
                               gpointer self);
  static gboolean OnPrint(WebKitWebView* view, WebKitPrintOperation* operation, gpointer self);
  static gboolean OnNotification(WebKitWebView* view, WebKitNotification* notification,
                                 gpointer self);
  static void OnDownload(WebKitWebContext* context, WebKitDownload* download, gpointer self);
  static void OnInitializeNotifications(WebKitWebContext* context, gpointer self);
  static gboolean OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self);
  static gboolean OnEnterFullscreen(WebKitWebView* view, gpointer self);
  static gboolean OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                 gpointer self);
  static gboolean OnFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                gpointer self);
  // A view goes: its connections go with it.
  static void OnViewDestroyed(GtkWidget* view, gpointer self);
  // A view left its page: the page's notification goes.
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);

  void DecideNavigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision);
  void DecideNewWindow(WebKitNavigationAction* action);
  void DecideResponse(WebKitWebView* view, WebKitResponsePolicyDecision* decision);

  std::string siteOrigin_;
  OutsideStarts starts_;
  // Before the pages' notifications and the downloads, which tell the desktop through it.
  std::unique_ptr<NotificationBus> notificationBus_;
  std::unique_ptr<DesktopNotifications> notifications_;
  std::unique_ptr<Downloads> downloads_;
  std::unique_ptr<FileDrops> drops_;
  std::unique_ptr<SignIn> signIn_;
  std::unique_ptr<FilePicker> filePicker_;
  // Each attached view's connections, dropped when the view goes or, for views still there, when
  // the policy goes.
  std::map<WebKitWebView*, std::vector<SignalConnection>> viewHandlers_;
};

}  // namespace desktop
