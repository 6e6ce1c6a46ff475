// A view's recovery from its page and its web process: stuck loads, ended processes, load errors.
#include "web_recovery.h"

#include <cstdio>
#include <utility>

#include "guard.h"
#include "own_pages.h"
#include "web_policy.h"

namespace desktop {

namespace {

// Reloads after an end: at once the first time, later the second; the third time in a row the
// view shows a page of the client's own instead, until the user or the client loads again.
constexpr guint kFirstReloadMs = 100;
constexpr guint kSecondReloadMs = 2000;
constexpr int kReloadsInARow = 2;

const char* EndReason(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
      return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
      return "out of memory";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
      return "ended by the client";
  }
  return "ended";
}

// Errors after which the view stays on the page it shows: a load that was called off, and
// addresses or answers that the policy refused.
bool LeavesPageAsItIs(const GError* error) {
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

}  // namespace

ViewRecovery::ViewRecovery(WebKitWebView* view, std::string name)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), name_(std::move(name)) {
  auto connect = [&](const char* signal, GCallback handler) {
    handlers_.push_back(
        g_signal_connect_data(view_, signal, handler, this, nullptr, GConnectFlags{}));
  };
  connect("notify::uri", G_CALLBACK(OnUri));
  connect("load-changed", G_CALLBACK(OnLoadChanged));
  connect("load-failed", G_CALLBACK(OnLoadFailed));
  connect("web-process-terminated", G_CALLBACK(OnTerminated));
  connect("notify::is-web-process-responsive", G_CALLBACK(OnResponsive));
}

ViewRecovery::~ViewRecovery() {
  Stop();
}

void ViewRecovery::Stop() {
  if (stopped_) return;
  stopped_ = true;
  CancelTimers();
  for (gulong id : handlers_) {
    if (g_signal_handler_is_connected(view_, id)) g_signal_handler_disconnect(view_, id);
  }
  handlers_.clear();
  g_object_unref(view_);
}

void ViewRecovery::CancelTimers() {
  for (guint* source : {&startLimit_, &reloadDue_}) {
    if (*source != 0) g_source_remove(*source);
    *source = 0;
  }
}

std::string ViewRecovery::Location() const {
  if (stopped_) return lastAddress_;
  if (!recovering_.empty()) return recovering_;
  const gchar* uri = webkit_web_view_get_uri(view_);
  if (uri != nullptr && *uri != '\0') return uri;
  // A load the client asked for, before the engine reports it (a web process still starting).
  if (!pending_.empty()) return pending_;
  // The engine forgets the address of a view whose web process ended: the view still stands
  // for what it showed.
  return lastAddress_;
}

void ViewRecovery::Navigate(const std::string& uri) {
  if (stopped_) return;
  if (beforeNavigate) beforeNavigate();
  // What the client asks for now replaces any recovery of what the view showed before.
  CancelTimers();
  recovering_.clear();
  endsInARow_ = 0;
  WebPolicy::SetClientAddress(view_, uri);
  Load(uri);
  LocationMayHaveChanged();
}

void ViewRecovery::Load(const std::string& uri) {
  pending_ = uri;
  started_ = false;
  if (startLimit_ != 0) g_source_remove(startLimit_);
  startLimit_ = processUp_ ? g_timeout_add(kStartLimitMs, OnStartLimit, this) : 0;
  webkit_web_view_load_uri(view_, uri.c_str());
}

void ViewRecovery::EndStuckProcess(const char* why) {
  const std::string uri = pending_;
  std::fprintf(stderr, "velvetden: the web process of %s %s; it is ended and %s loaded afresh\n",
               name_.c_str(), why, uri.c_str());
  // The end is reported as asked for by the client: OnTerminated leaves it to us.
  webkit_web_view_terminate_web_process(view_);
  processUp_ = false;
  Load(uri);
}

void ViewRecovery::ShowOwnPage(const std::string& html, const std::string& address) {
  // Shown at the failing address, so that the view reports that address as before.
  webkit_web_view_load_alternate_html(view_, html.c_str(), address.c_str(), address.c_str());
}

gboolean ViewRecovery::OnStartLimit(gpointer data) {
  return Guarded("a view's load limit", [&]() -> gboolean {
    auto* self = static_cast<ViewRecovery*>(data);
    self->startLimit_ = 0;
    if (self->pending_.empty()) return G_SOURCE_REMOVE;
    if (!self->started_) {
      self->EndStuckProcess("did not start a load");
    } else if (!webkit_web_view_get_is_web_process_responsive(self->view_)) {
      self->EndStuckProcess("does not answer");
    }
    return G_SOURCE_REMOVE;
  });
}

void ViewRecovery::OnResponsive(GObject*, GParamSpec*, gpointer data) {
  Guarded("a view's responsiveness", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    if (!self->pending_.empty() && !webkit_web_view_get_is_web_process_responsive(self->view_)) {
      self->EndStuckProcess("does not answer");
    }
  });
}

void ViewRecovery::OnUri(GObject*, GParamSpec*, gpointer data) {
  Guarded("a view's address", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    const gchar* uri = webkit_web_view_get_uri(self->view_);
    if (uri != nullptr && *uri != '\0') self->lastAddress_ = uri;
    self->LocationMayHaveChanged();
  });
}

void ViewRecovery::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  Guarded("a view's load", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        self->started_ = true;
        self->processUp_ = true;
        break;
      case WEBKIT_LOAD_COMMITTED:
      case WEBKIT_LOAD_FINISHED:
        self->processUp_ = true;
        self->pending_.clear();
        self->recovering_.clear();
        if (self->startLimit_ != 0) g_source_remove(self->startLimit_);
        self->startLimit_ = 0;
        break;
      case WEBKIT_LOAD_REDIRECTED:
        break;
    }
    self->LocationMayHaveChanged();
  });
}

gboolean ViewRecovery::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const gchar* uri,
                                    GError* error, gpointer data) {
  return Guarded("a view's failed load", [&]() -> gboolean {
    auto* self = static_cast<ViewRecovery*>(data);
    const std::string address = uri != nullptr ? uri : "";
    if (LeavesPageAsItIs(error)) {
      // A load called off for the next one that the client asked for is not the end of that one.
      if (!g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
        self->pending_.clear();
      }
      return TRUE;
    }
    std::fprintf(stderr, "velvetden: %s could not load %s: %s\n", self->name_.c_str(),
                 address.c_str(), error->message);
    self->ShowOwnPage(LoadErrorPage(address, error->message, VisiblePart(GTK_WIDGET(self->view_))),
                      address);
    self->LocationMayHaveChanged();
    return TRUE;
  });
}

void ViewRecovery::OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                gpointer data) {
  Guarded("a web process end", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    const std::string address = self->recovering_.empty() ? self->lastAddress_ : self->recovering_;
    std::fprintf(stderr, "velvetden: the web process of %s %s while showing %s\n",
                 self->name_.c_str(), EndReason(reason),
                 address.empty() ? "nothing" : address.c_str());
    if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // a stuck one, already replaced
    self->processUp_ = false;
    if (address.empty()) return;
    gint64 now = g_get_monotonic_time();
    self->endsInARow_ =
        self->lastEnd_ != 0 && now - self->lastEnd_ < kQuickEnd ? self->endsInARow_ + 1 : 1;
    self->lastEnd_ = now;
    self->CancelTimers();
    self->pending_.clear();
    if (self->endsInARow_ > kReloadsInARow) {
      std::fprintf(stderr, "velvetden: %s is not reloaded again; it shows the client's page\n",
                   self->name_.c_str());
      self->recovering_.clear();
      self->ShowOwnPage(NotShownPage(address, VisiblePart(GTK_WIDGET(self->view_))), address);
      self->LocationMayHaveChanged();
      return;
    }
    self->recovering_ = address;
    self->reloadDue_ =
        g_timeout_add(self->endsInARow_ == 1 ? kFirstReloadMs : kSecondReloadMs, OnReloadDue, self);
    self->LocationMayHaveChanged();
  });
}

gboolean ViewRecovery::OnReloadDue(gpointer data) {
  return Guarded("a view's reload", [&]() -> gboolean {
    auto* self = static_cast<ViewRecovery*>(data);
    self->reloadDue_ = 0;
    if (!self->recovering_.empty()) self->Load(self->recovering_);
    self->LocationMayHaveChanged();
    return G_SOURCE_REMOVE;
  });
}

}  // namespace desktop
