// The views' policy: navigations, new windows, links to other programs, downloads, permissions,
// printing and notifications.
#include "web/web_policy.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "guard.h"
#include "report/report.h"
#include "web/downloads.h"
#include "web/file_drops.h"
#include "web/file_picker.h"
#include "web/notification_bus.h"
#include "web/notifications.h"
#include "web/sign_in.h"
#include "web/view_menu.h"

namespace desktop {

namespace {

// Key under which SetClientAddress keeps the view's own copy of an address; DecideNavigation
// compares a ClientOnly navigation against it, so a local page loads only when the client asked
// for exactly that address.
constexpr const char* kClientAddressKey = "velvetden-client-address";

// The request's address, or "" when the engine gives none, so callers can compare and log it
// without checking for null.
std::string UriOf(WebKitNavigationAction* action) {
  const gchar* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri != nullptr ? uri : "";
}

// A response that the engine would save to a file rather than show.
bool IsDownload(WebKitResponsePolicyDecision* decision) {
  // Two tests in order: a Content-Disposition of "attachment" (any case) makes a download even of
  // a type the engine could show, such as a picture; otherwise a type the engine cannot show is
  // one.
  WebKitURIResponse* response = webkit_response_policy_decision_get_response(decision);
  if (SoupMessageHeaders* headers = webkit_uri_response_get_http_headers(response)) {
    char* disposition = nullptr;
    // The disposition string is ours only when the header parses; it is freed after the comparison
    // and before either return.
    if (soup_message_headers_get_content_disposition(headers, &disposition, nullptr)) {
      bool attachment =
          disposition != nullptr && g_ascii_strcasecmp(disposition, "attachment") == 0;
      g_free(disposition);
      if (attachment) return true;
    }
  }
  return !webkit_response_policy_decision_is_mime_type_supported(decision);
}

// Only names the request for the log line; the checks run in order, and a kind none of them knows
// reads "a permission".
const char* PermissionName(WebKitPermissionRequest* request) {
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(request)) return "location";
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) return "camera or microphone";
  if (WEBKIT_IS_POINTER_LOCK_PERMISSION_REQUEST(request)) return "pointer lock";
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(request)) return "clipboard";
  if (WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request)) return "device list";
  if (WEBKIT_IS_MEDIA_KEY_SYSTEM_PERMISSION_REQUEST(request)) return "media keys";
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return "notifications";
  if (WEBKIT_IS_WEBSITE_DATA_ACCESS_PERMISSION_REQUEST(request)) return "website data access";
  return "a permission";
}

}  // namespace

// The route is checked before the pace, so dropped routes never touch it; the pace records a start
// only after the desktop reports Opened, so a missing handler or a failed start leaves the next
// click free to try.
bool OutsideStarts::Open(const std::string& uri, AddressRoute route) {
  if (route != AddressRoute::Browser && route != AddressRoute::SchemeHandler) {
    report::Info("a page asked for " + uri + "; dropped");
    return false;
  }
  if (!pace_.Allows()) {
    report::Info(uri + " was asked for within a second of the last; dropped");
    return false;
  }
  const bool browser = route == AddressRoute::Browser;
  const runtime::OpenResult result =
      browser ? desktop_.OpenInBrowser(uri) : desktop_.OpenWithSchemeHandler(uri);
  // A missing handler gets a warning; any other result short of Opened returns false without a
  // line.
  if (result == runtime::OpenResult::NoHandler) {
    report::Warn("the desktop has no handler for " + uri + "; dropped");
    return false;
  }
  if (result != runtime::OpenResult::Opened) return false;
  pace_.Started();
  const char* what = browser ? "the web browser" : "the desktop's handler";
  report::Info(uri + " went to " + what);
  return true;
}

// Members are built in declaration order: siteOrigin_ before the helpers that take it, and the bus
// before the notifications and downloads that hold references to it (and destroyed after them). An
// empty siteBase gives an empty origin, which every notification check treats as no site.
WebPolicy::WebPolicy(const std::string& siteBase, runtime::DesktopServices& desktop,
                     Attention& attention, const MonotonicClock& clock)
    : siteOrigin_(siteBase.empty() ? "" : OriginOf(siteBase)),
      starts_(desktop, clock),
      notificationBus_(std::make_unique<NotificationBus>()),
      notifications_(std::make_unique<DesktopNotifications>(*notificationBus_, attention, clock)),
      downloads_(std::make_unique<Downloads>(siteOrigin_, desktop, *notificationBus_, clock)),
      drops_(std::make_unique<FileDrops>(siteOrigin_)),
      signIn_(std::make_unique<SignIn>(siteOrigin_)),
      filePicker_(std::make_unique<FilePicker>()) {}

WebPolicy::~WebPolicy() = default;

// Copies the engine's string, so the result stays valid after the view moves on.
std::string WebPolicy::ViewAddress(WebKitWebView* view) {
  const gchar* uri = webkit_web_view_get_uri(view);
  return uri != nullptr ? uri : "";
}

// The engine's string is ours to free; it is copied first.
std::string WebPolicy::OriginText(WebKitSecurityOrigin* origin) {
  if (origin == nullptr) return "";
  gchar* text = webkit_security_origin_to_string(origin);
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

// A host is required, so about:, data: and file: addresses give "" and never match siteOrigin_,
// whose checks also refuse an empty origin.
std::string WebPolicy::OriginOf(const std::string& uri) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(uri.c_str());
  if (origin == nullptr) return "";
  // Addresses without a host (about:, data:, file:) have no origin to compare.
  std::string result = webkit_security_origin_get_host(origin) != nullptr ? OriginText(origin) : "";
  webkit_security_origin_unref(origin);
  return result;
}

// gtk_widget_get_toplevel returns the topmost ancestor even when that is no window (a view not yet
// placed), hence the check.
GtkWindow* WebPolicy::WindowOfView(WebKitWebView* view) {
  if (view == nullptr) return nullptr;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return gtk_widget_is_toplevel(top) ? GTK_WINDOW(top) : nullptr;
}

// Stores a copy; a later call replaces it, and the old one is freed by g_free, as is the last when
// the view is finalized.
void WebPolicy::SetClientAddress(WebKitWebView* view, const std::string& uri) {
  g_object_set_data_full(G_OBJECT(view), kClientAddressKey, g_strdup(uri.c_str()), g_free);
}

// Runs once on the context, so these handlers cover the web processes of every view made on it.
void WebPolicy::AttachContext(WebKitWebContext* context) {
  // A page whose certificate does not check out is not shown; the client never makes an
  // exception for one.
  webkit_website_data_manager_set_tls_errors_policy(
      webkit_web_context_get_website_data_manager(context), WEBKIT_TLS_ERRORS_POLICY_FAIL);
  // Fires for every download in the context, including the responses DecideResponse turned into
  // downloads; OnDownload hands each to downloads_.
  g_signal_connect_data(context, "download-started", G_CALLBACK(OnDownload), this, nullptr,
                        GConnectFlags{});
  // The engine asks for the allowed origins as its web processes start, before any page can ask.
  g_signal_connect_data(context, "initialize-notification-permissions",
                        G_CALLBACK(OnInitializeNotifications), this, nullptr, GConnectFlags{});
}

// operator[] makes the view's entry on first use; each SignalConnection stored here lives until
// the entry is erased in OnViewDestroyed or the policy goes.
void WebPolicy::AttachView(WebKitWebView* view) {
  std::vector<SignalConnection>& handlers = viewHandlers_[view];
  handlers.emplace_back(view, "decide-policy", G_CALLBACK(OnDecidePolicy), this);
  handlers.emplace_back(view, "create", G_CALLBACK(OnCreate), this);
  handlers.emplace_back(view, "permission-request", G_CALLBACK(OnPermission), this);
  handlers.emplace_back(view, "print", G_CALLBACK(OnPrint), this);
  handlers.emplace_back(view, "show-notification", G_CALLBACK(OnNotification), this);
  // Before the view's own dialogs: a frame of another origin than the site's shows none.
  handlers.emplace_back(view, "script-dialog", G_CALLBACK(OnScriptDialog), this);
  handlers.emplace_back(view, "enter-fullscreen", G_CALLBACK(OnEnterFullscreen), this);
  // In place of the engine's own dialog, which offers to remember the password.
  handlers.emplace_back(view, "authenticate", G_CALLBACK(OnAuthenticate), this);
  // In place of the engine's own chooser: the desktop's, modal, one at a time.
  handlers.emplace_back(view, "run-file-chooser", G_CALLBACK(OnFileChooser), this);
  // A page never takes the whole screen: it could draw a sign-in form of its own there.
  webkit_settings_set_enable_fullscreen(webkit_web_view_get_settings(view), FALSE);
  // The flag sits on the content manager rather than the view, so a manager that comes through
  // AttachView again gets the tagging script only once.
  WebKitUserContentManager* content = webkit_web_view_get_user_content_manager(view);
  if (g_object_get_data(G_OBJECT(content), "velvetden-dialog-tags") == nullptr) {
    // Injected into every frame at document start, before a page's own scripts, carrying the
    // per-process token that UntagDialog later checks.
    WebKitUserScript* script = webkit_user_script_new(
        DialogTagScript(DialogToken()).c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
    g_object_set_data(G_OBJECT(content), "velvetden-dialog-tags", GINT_TO_POINTER(1));
  }
  // These two come after the script so that the view's entry already holds every other connection
  // when they are added.
  handlers.emplace_back(view, "load-changed", G_CALLBACK(OnLoadChanged), this);
  handlers.emplace_back(view, "destroy", G_CALLBACK(OnViewDestroyed), this);
}

// Uses the same entry as AttachView, so the menu's connection and the drop handlers that drops_
// adds to handlers go when the view goes.
void WebPolicy::AttachKind(WebKitWebView* view, ViewKind kind) {
  std::vector<SignalConnection>& handlers = viewHandlers_[view];
  handlers.push_back(CutViewMenu(view, kind, *downloads_));
  if (kind == ViewKind::Chat) drops_->Attach(view, handlers);
}

// Built once per process on the first call: a random UUID with its four hyphens dropped, so its 36
// characters give a 32-character token of letters and digits.
const std::string& WebPolicy::DialogToken() {
  static const std::string token = [] {
    gchar* uuid = g_uuid_string_random();
    std::string letters;
    for (const gchar* c = uuid; *c != '\0'; ++c) {
      if (g_ascii_isalnum(*c)) letters += *c;
    }
    g_free(uuid);
    return letters;
  }();
  return token;
}

// Returning FALSE lets the engine show the dialog; TRUE answers it here. A message without the
// token untags to nothing and is refused as "unknown origin"; with no site origin every dialog is
// refused.
gboolean WebPolicy::OnScriptDialog(WebKitWebView* view, WebKitScriptDialog* dialog, gpointer self) {
  return Guarded("a page's dialog", [&]() -> gboolean {
    // Asking whether to leave a page has no text of the page's, and is never shown.
    if (webkit_script_dialog_get_dialog_type(dialog) ==
        WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
      return FALSE;
    }
    auto* policy = static_cast<WebPolicy*>(self);
    std::optional<DialogText> text =
        UntagDialog(webkit_script_dialog_get_message(dialog), DialogToken());
    if (text && !policy->siteOrigin_.empty() && text->origin == policy->siteOrigin_) return FALSE;
    // Returning without keeping the dialog answers it: "no", and no text.
    report::Info("a frame of " + (text ? text->origin : std::string("unknown origin")) + " in " +
                 ViewAddress(view) + " asked for a dialog; refused");
    return TRUE;
  });
}

// TRUE stops the request; AttachView also turns fullscreen off in the view's settings.
gboolean WebPolicy::OnEnterFullscreen(WebKitWebView* view, gpointer) {
  return Guarded("a page's fullscreen request", [&]() -> gboolean {
    report::Info(ViewAddress(view) + " asked for the whole screen; refused");
    return TRUE;
  });
}

// TRUE keeps the engine's own dialog away; signIn_ holds the request and answers it later.
gboolean WebPolicy::OnAuthenticate(WebKitWebView* view, WebKitAuthenticationRequest* request,
                                   gpointer self) {
  return Guarded("a request to sign in", [&]() -> gboolean {
    static_cast<WebPolicy*>(self)->signIn_->Ask(view, request);
    return TRUE;
  });
}

// TRUE keeps the engine's own chooser away; filePicker_ holds the request and answers it.
gboolean WebPolicy::OnFileChooser(WebKitWebView* view, WebKitFileChooserRequest* request,
                                  gpointer self) {
  return Guarded("a page's file chooser", [&]() -> gboolean {
    static_cast<WebPolicy*>(self)->filePicker_->Ask(view, request);
    return TRUE;
  });
}

void WebPolicy::WithdrawNotifications() {
  notifications_->WithdrawAll();
}

// Each helper lets go of the view first; the view's entry, with its connections, is erased last.
void WebPolicy::OnViewDestroyed(GtkWidget* view, gpointer self) {
  Guarded("a view going", [&] {
    auto* policy = static_cast<WebPolicy*>(self);
    policy->notifications_->Withdraw(WEBKIT_WEB_VIEW(view));
    policy->downloads_->Forget(WEBKIT_WEB_VIEW(view));
    policy->signIn_->Forget(WEBKIT_WEB_VIEW(view));
    policy->filePicker_->Forget(WEBKIT_WEB_VIEW(view));
    policy->viewHandlers_.erase(WEBKIT_WEB_VIEW(view));
  });
}

// Only a committed load means the page has been replaced; a load that starts and then fails leaves
// the old page and its notification in place.
void WebPolicy::OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self) {
  Guarded("a view's load", [&] {
    if (event != WEBKIT_LOAD_COMMITTED) return;
    static_cast<WebPolicy*>(self)->notifications_->Withdraw(view);
    static_cast<WebPolicy*>(self)->signIn_->NewPage(view);
  });
}

// Each case it handles decides the request itself and returns TRUE; any other type returns FALSE
// and gets the engine's default.
gboolean WebPolicy::OnDecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self) {
  return Guarded("a page's navigation", [&]() -> gboolean {
    auto* policy = static_cast<WebPolicy*>(self);
    switch (type) {
      case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION:
        policy->DecideNavigation(view, WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        // Never inside the client: the view stays as it is, whatever the request.
        webkit_policy_decision_ignore(decision);
        policy->DecideNewWindow(webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision)));
        return TRUE;
      case WEBKIT_POLICY_DECISION_TYPE_RESPONSE:
        policy->DecideResponse(view, WEBKIT_RESPONSE_POLICY_DECISION(decision));
        return TRUE;
    }
    return FALSE;
  });
}

// The route is asked with false, as a navigation of this view; new windows ask with true.
void WebPolicy::DecideNavigation(WebKitWebView* view, WebKitNavigationPolicyDecision* decision) {
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(decision);
  const std::string uri = UriOf(action);
  const AddressRoute route = RouteOf(uri, false);
  if (route == AddressRoute::Show) {
    // downloads_ is told of every navigation the view follows, before it goes ahead.
    downloads_->Navigating(view, action);
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return;
  }
  if (route == AddressRoute::ClientOnly) {
    const auto* asked =
        static_cast<const char*>(g_object_get_data(G_OBJECT(view), kClientAddressKey));
    // An exact string match: the same local file with a query or fragment added is a different
    // address and is dropped.
    if (asked != nullptr && uri == asked) {
      webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
      return;
    }
    report::Info("a page asked its view for the local file " + uri + "; dropped");
    webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
    return;
  }
  // The view stays on its page: an address it cannot show goes elsewhere or nowhere.
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
  // Only a click may send an address out; OutsideStarts::Open then checks the route and the pace
  // once more.
  if (!webkit_navigation_action_is_user_gesture(action)) {
    report::Info("a page asked for " + uri + " without a click; dropped");
    return;
  }
  starts_.Open(uri, route);
}

// A new window never opens inside the client: Show and ClientOnly routes are dropped by
// OutsideStarts::Open, the others go out after a click.
void WebPolicy::DecideNewWindow(WebKitNavigationAction* action) {
  const std::string uri = UriOf(action);
  if (!webkit_navigation_action_is_user_gesture(action)) {
    report::Info("a page asked for a new window of " + uri + " without a click; dropped");
    return;
  }
  starts_.Open(uri, RouteOf(uri, true));
}

// A response that is not a download is shown as it is. Otherwise an empty refusal from downloads_
// lets it download, which later fires download-started and so OnDownload; a non-empty one is the
// reason logged.
void WebPolicy::DecideResponse(WebKitWebView* view, WebKitResponsePolicyDecision* decision) {
  if (!IsDownload(decision)) {
    webkit_policy_decision_use(WEBKIT_POLICY_DECISION(decision));
    return;
  }
  WebKitURIRequest* request = webkit_response_policy_decision_get_request(decision);
  // The site's own, after the user's click: saved where the user says (downloads.cpp).
  const std::string refusal = downloads_->Refusal(view, request);
  if (refusal.empty()) {
    webkit_policy_decision_download(WEBKIT_POLICY_DECISION(decision));
    return;
  }
  const gchar* uri = webkit_uri_request_get_uri(request);
  report::Info(std::string(uri != nullptr ? uri : "a page") + " is a download (" + refusal +
               "); refused");
  webkit_policy_decision_ignore(WEBKIT_POLICY_DECISION(decision));
}

// Returning nullptr tells the engine no new view is made; the page's window at most goes out
// through DecideNewWindow.
GtkWidget* WebPolicy::OnCreate(WebKitWebView*, WebKitNavigationAction* action, gpointer self) {
  return Guarded("a page's new window", [&]() -> GtkWidget* {
    static_cast<WebPolicy*>(self)->DecideNewWindow(action);
    return nullptr;
  });
}

// The origin compared is that of the address the view shows. Every other request is denied
// outright, so TRUE always answers it and the engine's default never applies.
gboolean WebPolicy::OnPermission(WebKitWebView* view, WebKitPermissionRequest* request,
                                 gpointer self) {
  return Guarded("a page's permission request", [&]() -> gboolean {
    // Notifications are the chat site's alone: a page of its own may ask for them (they are
    // granted beforehand too, see OnInitializeNotifications); nothing else is granted to anyone.
    const std::string& site = static_cast<WebPolicy*>(self)->siteOrigin_;
    if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request) && !site.empty() &&
        OriginOf(ViewAddress(view)) == site) {
      webkit_permission_request_allow(request);
      return TRUE;
    }
    report::Info(ViewAddress(view) + " asked for " + PermissionName(request) + "; refused");
    webkit_permission_request_deny(request);
    return TRUE;
  });
}

// TRUE stops the print operation before any dialog.
gboolean WebPolicy::OnPrint(WebKitWebView* view, WebKitPrintOperation*, gpointer) {
  return Guarded("a page's print request", [&]() -> gboolean {
    report::Info(ViewAddress(view) + " asked to print; refused");
    return TRUE;
  });
}

// A notification from any other origin, or from any origin when no site is set, is closed at once
// rather than left open.
gboolean WebPolicy::OnNotification(WebKitWebView* view, WebKitNotification* notification,
                                   gpointer self) {
  return Guarded("a page's notification", [&]() -> gboolean {
    auto* policy = static_cast<WebPolicy*>(self);
    const std::string address = ViewAddress(view);
    if (policy->siteOrigin_.empty() || OriginOf(address) != policy->siteOrigin_) {
      report::Info(address + " showed a notification; refused");
      webkit_notification_close(notification);
      return TRUE;
    }
    policy->notifications_->Show(view, notification);
    return TRUE;
  });
}

// Hands every download of the context to downloads_.
void WebPolicy::OnDownload(WebKitWebContext*, WebKitDownload* download, gpointer self) {
  Guarded("a download", [&] { static_cast<WebPolicy*>(self)->downloads_->Started(download); });
}

// Allows the one site origin ahead of time and disallows nothing; the list is freed before the
// origin is unreferenced, after the engine has taken what it needs. With no site, nothing is
// granted ahead.
void WebPolicy::OnInitializeNotifications(WebKitWebContext* context, gpointer self) {
  Guarded("the notification permissions", [&] {
    auto* policy = static_cast<WebPolicy*>(self);
    if (policy->siteOrigin_.empty()) return;
    WebKitSecurityOrigin* site = webkit_security_origin_new_for_uri(policy->siteOrigin_.c_str());
    GList* allowed = g_list_append(nullptr, site);
    webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
    g_list_free(allowed);
    webkit_security_origin_unref(site);
  });
}

}  // namespace desktop
