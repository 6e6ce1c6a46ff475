// Keeps one view showing what the client asked for, whatever its page or its web process does:
// the address the view reports, a web process that ends (reloaded, backing off when it ends again
// at once), a web process that does not answer when the client navigates (ended, and the address
// loaded in a fresh one), and load errors (a page of the client's own at the failing address).
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

namespace desktop {

class ViewRecovery {
 public:
  // How long a load the client asked for may take to start, in a web process that is up, before
  // the process is taken for stuck. (A process that must be started first takes longer: it is
  // given the time.)
  static constexpr guint kStartLimitMs = 1000;
  // A web process that ends within this time of the last end counts as ending again at once.
  static constexpr gint64 kQuickEnd = 10 * G_TIME_SPAN_SECOND;

  // name: the control's name, for the lines on stderr.
  ViewRecovery(WebKitWebView* view, std::string name);
  ~ViewRecovery();
  ViewRecovery(const ViewRecovery&) = delete;
  ViewRecovery& operator=(const ViewRecovery&) = delete;

  // Loads an address the client asks for (an engine address).
  void Navigate(const std::string& uri);
  // The address the view shows or is loading; during a recovery, the address being recovered.
  std::string Location() const;
  // A load the client asked for has not been committed yet.
  bool NavigationPending() const { return !pending_.empty(); }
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
  static gboolean OnStartLimit(gpointer self);
  static gboolean OnReloadDue(gpointer self);

  void LocationMayHaveChanged() {
    if (onLocationChanged && !stopped_) onLocationChanged();
  }
  void Load(const std::string& uri);
  void EndStuckProcess(const char* why);
  void CancelTimers();
  void ShowOwnPage(const std::string& html, const std::string& address);

  WebKitWebView* view_;
  std::string name_;
  std::vector<gulong> handlers_;
  std::string lastAddress_;  // the last address the view reported
  std::string pending_;      // a load the client asked for, until it commits or fails
  bool started_ = false;     // ... and the web process has started it
  bool processUp_ = false;   // the view's web process has answered since it was last started
  std::string recovering_;   // the address being reloaded after the web process ended
  guint startLimit_ = 0;
  guint reloadDue_ = 0;
  gint64 lastEnd_ = 0;
  int endsInARow_ = 0;
  bool stopped_ = false;
};

}  // namespace desktop
