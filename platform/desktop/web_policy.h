// What a page may make of its view beyond showing itself: which navigations a view follows,
// where new windows and links to other programs go, and what it refuses (downloads, permissions,
// printing). One policy serves every view of the face.
#pragma once

#include <webkit2/webkit2.h>

#include <memory>
#include <string>

namespace desktop {

class DesktopNotifications;

// What becomes of an address that a page asks for.
enum class AddressRoute {
  Show,           // the view shows it: http, https, about, data, blob
  ClientOnly,     // file: shown only when the client itself asked the view for that address
  Browser,        // a new window's web address: to the desktop's default web browser
  SchemeHandler,  // to the desktop's default handler of its scheme (mailto, tel, ...)
  Drop,
};

// The lower-case scheme of an address, "" when it has none.
std::string SchemeOf(const std::string& uri);
// Where an address goes that a page asks a view to show (newWindow false) or asks to open in a
// new window.
AddressRoute RouteOf(const std::string& uri, bool newWindow);

// Programs started on a page's behalf, each with the address as its one argument, at most one a
// second: more would let one click of a page flood the desktop with windows.
class OutsideStarts {
 public:
  static constexpr gint64 kSpacing = G_TIME_SPAN_SECOND;
  // Starts the program for a Browser or SchemeHandler route; one line on stderr when the address
  // is dropped instead. true when a program was started.
  bool Open(const std::string& uri, AddressRoute route);

 private:
  gint64 last_ = 0;
  bool any_ = false;
};

class WebPolicy {
 public:
  // siteBase: scheme and host of the chat site, without a trailing slash; its pages may show
  // desktop notifications. Empty: no page may.
  explicit WebPolicy(const std::string& siteBase);
  ~WebPolicy();
  WebPolicy(const WebPolicy&) = delete;
  WebPolicy& operator=(const WebPolicy&) = delete;

  // Once, on the shared context, before its first view: downloads, notification permissions and
  // certificate errors.
  void AttachContext(WebKitWebContext* context);
  // On every new view.
  void AttachView(WebKitWebView* view);
  // The address that the client itself last asked a view to load.
  static void SetClientAddress(WebKitWebView* view, const std::string& uri);
  // "scheme://host[:port]" of an address; "" when it has no such origin.
  static std::string OriginOf(const std::string& uri);
  // The address a view shows; "" before it shows any.
  static std::string ViewAddress(WebKitWebView* view);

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

  void DecideNavigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision);
  void DecideNewWindow(WebKitNavigationAction* action);
  static void DecideResponse(WebKitResponsePolicyDecision* decision);

  std::string siteOrigin_;
  OutsideStarts starts_;
  std::unique_ptr<DesktopNotifications> notifications_;
};

}  // namespace desktop
