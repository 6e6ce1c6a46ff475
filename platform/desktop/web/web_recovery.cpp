// A view's recovery from its page, its web process and the network: stuck and stalled loads, ended
// processes, load errors, and the tries to reconnect.
#include "web/web_recovery.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "guard.h"
#include "linux/system_events.h"
#include "report/report.h"
#include "web/own_pages.h"
#include "web/web_policy.h"

namespace desktop {

namespace {

// Turns the engine's reason into words for the warning line; any reason outside the three cases
// reads "ended".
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
  // Policy and download errors match by domain, so any code within them counts; a plugin error
  // counts only when the plugin will handle the load itself.
  return g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED) ||
         error->domain == WEBKIT_POLICY_ERROR || error->domain == WEBKIT_DOWNLOAD_ERROR ||
         g_error_matches(error, WEBKIT_PLUGIN_ERROR, WEBKIT_PLUGIN_ERROR_WILL_HANDLE_LOAD);
}

}  // namespace

// One network watch and one wake watch for the process, which tell every live view.
class ViewRecovery::DesktopNews : public std::enable_shared_from_this<DesktopNews> {
 public:
  // The static weak_ptr does not keep the object alive: it lasts while some view holds it, and the
  // next view after the last one goes creates a fresh one with fresh watches.
  static std::shared_ptr<DesktopNews> Shared() {
    static std::weak_ptr<DesktopNews> shared;
    std::shared_ptr<DesktopNews> news = shared.lock();
    if (!news) {
      news = std::make_shared<DesktopNews>();
      shared = news;
    }
    return news;
  }

  DesktopNews()
      : network_([this] { Tell("the network is back", recovery::NetworkBack{}); }),
        wake_([this] { Tell("the computer woke", recovery::Woke{}); }) {}

  // Views are kept as raw pointers: each ViewRecovery adds itself in its constructor and removes
  // itself in Stop, which its destructor also runs.
  void Add(ViewRecovery* view) { views_.push_back(view); }
  // std::erase removes every copy of the pointer; removing an absent one does nothing.
  void Remove(ViewRecovery* view) { std::erase(views_, view); }

 private:
  void Tell(const char* what, const recovery::Event& event) {
    Guarded(what, [&] {
      // A view's client code may stop views, or take the last one and these watches with it.
      const std::shared_ptr<DesktopNews> keep = shared_from_this();
      // The loop runs over a copy, since Feed may run client code that calls Stop and so erases
      // from views_ mid-loop.
      const std::vector<ViewRecovery*> views = views_;
      for (ViewRecovery* view : views) {
        // A view stopped by earlier client code is no longer in views_ and is skipped; its pointer
        // is only compared, never used.
        if (std::find(views_.begin(), views_.end(), view) == views_.end()) continue;
        // The info line is written only for a view waiting to reconnect, but every listed view is
        // fed the event.
        if (view->machine_.WaitingToReconnect()) {
          report::Info(std::string(what) + "; " + view->name_ + " tries again");
        }
        view->Feed(event);
      }
    });
  }

  std::vector<ViewRecovery*> views_;
  linux_platform::NetworkWatch network_;
  linux_platform::WakeWatch wake_;
};

// Takes a reference on the view, which Stop releases, so view_ stays valid until then; joins the
// shared news and connects five engine signals with this as their data.
ViewRecovery::ViewRecovery(WebKitWebView* view, std::string name, const MonotonicClock& clock)
    : view_(WEBKIT_WEB_VIEW(g_object_ref(view))),
      name_(std::move(name)),
      clock_(clock),
      news_(DesktopNews::Shared()) {
  news_->Add(this);
  auto connect = [&](const char* signal, GCallback handler) {
    handlers_.emplace_back(view_, signal, handler, this);
  };
  connect("notify::uri", G_CALLBACK(OnUri));
  connect("load-changed", G_CALLBACK(OnLoadChanged));
  connect("load-failed", G_CALLBACK(OnLoadFailed));
  connect("web-process-terminated", G_CALLBACK(OnTerminated));
  connect("notify::is-web-process-responsive", G_CALLBACK(OnResponsive));
}

// A view its owner never stopped still leaves the news and drops its reference here.
ViewRecovery::~ViewRecovery() {
  Stop();
}

void ViewRecovery::Stop() {
  // A second call, such as the destructor's after an explicit Stop, does nothing.
  if (stopped_) return;
  stopped_ = true;
  // Timers go before the reference on view_ is dropped, since OnTimerDue reads view_.
  CancelTimers();
  handlers_.clear();
  news_->Remove(this);
  news_.reset();
  g_object_unref(view_);
}

void ViewRecovery::CancelTimers() {
  // Every slot ends at 0, so a later Wait or StopWaiting finds no pending source to remove.
  for (guint& source : timers_) {
    if (source != 0) g_source_remove(source);
    source = 0;
  }
}

std::string ViewRecovery::Location() const {
  // Once stopped, view_ is not touched and the machine's last address answers; otherwise the
  // machine maps the engine's current address (empty when there is none) to the address it
  // reports.
  if (stopped_) return machine_.LastAddress();
  const gchar* uri = webkit_web_view_get_uri(view_);
  return machine_.Location(uri != nullptr ? uri : "");
}

void ViewRecovery::Navigate(const std::string& uri) {
  if (stopped_) return;
  if (beforeNavigate) beforeNavigate();
  // The policy gets the address before the machine's Load action starts the load.
  WebPolicy::SetClientAddress(view_, uri);
  Feed(recovery::LoadAsked{uri});
}

void ViewRecovery::Feed(const recovery::Event& event) {
  if (stopped_) return;
  // The machine turns the event and the clock's current time into actions, which are carried out
  // in order.
  for (const recovery::Action& action : machine_.Handle(event, clock_.Now())) {
    // An action may run the client's code, which may stop the view.
    if (stopped_) return;
    CarryOut(action);
  }
}

void ViewRecovery::CarryOut(const recovery::Action& action) {
  using namespace recovery;
  std::visit(
      Overloaded{
          [&](const Load& a) { webkit_web_view_load_uri(view_, a.uri.c_str()); },
          [&](const Wait& a) {
            // A new Wait replaces a pending one on the same timer, so each timer has at most one
            // source.
            guint& source = timers_[static_cast<std::size_t>(a.timer)];
            if (source != 0) g_source_remove(source);
            // Indexed by the timer's numeric value, so the entries must follow recovery::Timer's
            // order.
            static constexpr std::array<GSourceFunc, kTimers> kDue = {
                OnDue<Timer::StartLimit>, OnDue<Timer::Reload>, OnDue<Timer::Retry>,
                OnDue<Timer::Stall>};
            // g_timeout_add reads the count as milliseconds.
            source = g_timeout_add(static_cast<guint>(a.span.count()),
                                   kDue[static_cast<std::size_t>(a.timer)], this);
          },
          [&](const StopWaiting& a) {
            guint& source = timers_[static_cast<std::size_t>(a.timer)];
            if (source != 0) g_source_remove(source);
            source = 0;
          },
          [&](const EndProcess& a) {
            report::Warn("the web process of " + name_ + " " +
                         (a.why == EndProcess::Why::DidNotStart ? "did not start a load"
                                                                : "does not answer") +
                         "; it is ended and " + a.uri + " loaded afresh");
            // Reported back as ended by the client: the machine leaves that end alone.
            webkit_web_view_terminate_web_process(view_);
          },
          [&](const ShowOwnPage& a) {
            std::string html;
            // duration_cast truncates: a next try 2.9 s away is shown as 2 s.
            const auto nextTry = std::chrono::duration_cast<std::chrono::seconds>(a.nextTry);
            const std::string when = " (next try in " + std::to_string(nextTry.count()) + " s)";
            // Any page other than LoadError gets the page saying the view is not reloaded at once.
            if (a.page == ShowOwnPage::Page::LoadError) {
              report::Warn(name_ + " could not load " + a.address + ": " + a.message + when);
              html = LoadErrorPage(a.address, a.message, nextTry, VisiblePart(GTK_WIDGET(view_)));
            } else {
              report::Warn(name_ + " is not reloaded at once again; it shows the client's page" +
                           when);
              html = NotShownPage(a.address, nextTry, VisiblePart(GTK_WIDGET(view_)));
            }
            // Shown at the failing address, so that the view reports that address as before.
            webkit_web_view_load_alternate_html(view_, html.c_str(), a.address.c_str(),
                                                a.address.c_str());
          },
          [&](const LocationChanged&) {
            if (onLocationChanged) onLocationChanged();
          },
      },
      action);
}

void ViewRecovery::OnTimerDue(recovery::Timer timer) {
  // The slot is zeroed first: this source ends when the callback returns G_SOURCE_REMOVE, so a
  // Wait fed during this call must not remove it as well.
  timers_[static_cast<std::size_t>(timer)] = 0;
  // Asked only now: whether the process answers when the limit is reached.
  const bool answers =
      timer != recovery::Timer::StartLimit || webkit_web_view_get_is_web_process_responsive(view_);
  Feed(recovery::TimerDue{timer, answers});
}

template <recovery::Timer kTimer>
gboolean ViewRecovery::OnDue(gpointer data) {
  return Guarded("a view's wait", [&]() -> gboolean {
    static_cast<ViewRecovery*>(data)->OnTimerDue(kTimer);
    // Each Wait is a one-shot source.
    return G_SOURCE_REMOVE;
  });
}

void ViewRecovery::OnResponsive(GObject*, GParamSpec*, gpointer data) {
  Guarded("a view's responsiveness", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    self->Feed(recovery::AnswerChanged{
        static_cast<bool>(webkit_web_view_get_is_web_process_responsive(self->view_))});
  });
}

void ViewRecovery::OnUri(GObject*, GParamSpec*, gpointer data) {
  Guarded("a view's address", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    const gchar* uri = webkit_web_view_get_uri(self->view_);
    // The engine may have no address; the empty string stands for that.
    self->Feed(recovery::AddressReported{uri != nullptr ? uri : ""});
  });
}

void ViewRecovery::OnLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
  Guarded("a view's load", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    switch (event) {
      case WEBKIT_LOAD_STARTED:
        self->Feed(recovery::LoadStarted{});
        break;
      case WEBKIT_LOAD_COMMITTED:
      // A load that commits and then finishes feeds LoadCommitted twice.
      case WEBKIT_LOAD_FINISHED:
        self->Feed(recovery::LoadCommitted{});
        break;
      case WEBKIT_LOAD_REDIRECTED:
        self->Feed(recovery::LoadRedirected{});
        break;
    }
  });
}

gboolean ViewRecovery::OnLoadFailed(WebKitWebView*, WebKitLoadEvent, const gchar* uri,
                                    GError* error, gpointer data) {
  return Guarded("a view's failed load", [&]() -> gboolean {
    auto* self = static_cast<ViewRecovery*>(data);
    using Kind = recovery::LoadFailed::Kind;
    Kind kind = Kind::Error;
    // Cancelled is tested first because LeavesPageAsItIs matches it as well: a cancelled load
    // becomes Cancelled, a policy error Refused, and a name lookup failure Error.
    if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) {
      kind = Kind::Cancelled;
    } else if (LeavesPageAsItIs(error)) {
      kind = Kind::Refused;
    }
    self->Feed(recovery::LoadFailed{uri != nullptr ? uri : "", kind, error->message});
    // TRUE tells the engine the failure is handled, so it shows no error page of its own; the
    // machine's ShowOwnPage decides what is shown.
    return TRUE;
  });
}

void ViewRecovery::OnTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                gpointer data) {
  Guarded("a web process end", [&] {
    auto* self = static_cast<ViewRecovery*>(data);
    // Read before the event is fed, so the warning names the page shown when the process ended.
    const std::string& address = self->machine_.Showing();
    report::Warn("the web process of " + self->name_ + " " + EndReason(reason) + " while showing " +
                 (address.empty() ? "nothing" : address));
    // Only an end through the API counts as the client's own, and EndProcess causes exactly such
    // ends.
    self->Feed(recovery::ProcessEnded{reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API});
  });
}

}  // namespace desktop
