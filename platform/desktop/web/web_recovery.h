// Keeps one view showing what the client asked for, whatever its page or its web process does:
// the address the view reports, a web process that ends (reloaded, backing off when it ends again
// at once), a web process that does not answer when the client navigates (ended, and the address
// loaded in a fresh one), and loads that fail or stall (a page of the client's own at the failing
// address, which says when the view tries again by itself; at once when the network comes back
// or the computer wakes). The decisions are recovery::Machine's (recovery_machine.h); this is the
// glue to the engine and to the Linux layer's watches of the network and of sleep.
#pragma once

#include <webkit2/webkit2.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "clock.h"
#include "signal_connection.h"
#include "web/recovery_machine.h"

namespace desktop {

class ViewRecovery {
 public:
  // name: the control's name, for the lines on stderr. clock: the time the machine is told.
  ViewRecovery(WebKitWebView* view, std::string name, const MonotonicClock& clock = SystemClock());
  ~ViewRecovery();
  ViewRecovery(const ViewRecovery&) = delete;
  ViewRecovery& operator=(const ViewRecovery&) = delete;

  // Loads an address the client asks for (an engine address).
  void Navigate(const std::string& uri);
  // The address the view shows or is loading; during a recovery, the address being recovered.
  std::string Location() const;
  // A load the client asked for has not been committed yet.
  bool NavigationPending() const { return machine_.NavigationPending(); }
  // Run before every load the client asks for: the page must not be left waiting for an answer.
  std::function<void()> beforeNavigate;
  // Run whenever Location may have changed: the engine reported an address, a load started,
  // committed or failed, the web process ended, a reload began.
  std::function<void()> onLocationChanged;
  // The view's widgets are about to go: nothing of it is touched any more.
  void Stop();

 private:
  static void OnUri(GObject* view, GParamSpec* property, gpointer self);
  static void OnLoadChanged(WebKitWebView* view, WebKitLoadEvent event, gpointer self);
  static gboolean OnLoadFailed(WebKitWebView* view, WebKitLoadEvent event, const gchar* uri,
                               GError* error, gpointer self);
  static void OnTerminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                           gpointer self);
  static void OnResponsive(GObject* view, GParamSpec* property, gpointer self);
  template <recovery::Timer kTimer>
  static gboolean OnDue(gpointer self);

  // Hands the machine an event and carries out what it decides.
  void Feed(const recovery::Event& event);
  void CarryOut(const recovery::Action& action);
  void OnTimerDue(recovery::Timer timer);
  void CancelTimers();

  WebKitWebView* view_;
  std::string name_;
  const MonotonicClock& clock_;
  std::vector<SignalConnection> handlers_;
  recovery::Machine machine_;
  std::array<guint, recovery::kTimers> timers_{};  // GLib sources, one per recovery::Timer
  bool stopped_ = false;
  // The network's and sleep's news, for every view; there while any view is.
  class DesktopNews;
  std::shared_ptr<DesktopNews> news_;
};

}  // namespace desktop
