// What the chat site offers to save, saved where the user says: a download that a page of the
// site starts after the user's click opens a save dialog, is written beside the chosen file and
// takes its place only when whole, and a desktop notification says when it is there. Every other
// download is refused without a dialog.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "clock.h"
#include "runtime/faces.h"
#include "web/notification_bus.h"
#include "web/save_rules.h"

namespace desktop {

class Downloads final : private NotificationBus::Listener {
 public:
  // siteOrigin: "scheme://host[:port]" of the chat site; "" lets nothing be saved.
  // desktop: where the folder of a saved file opens when there is no file manager to show it.
  // notifications: where saved files are told of; it must outlive this.
  // clock: the time of the user's clicks.
  Downloads(std::string siteOrigin, runtime::DesktopServices& desktop,
            NotificationBus& notifications, const MonotonicClock& clock = SystemClock());
  ~Downloads();
  Downloads(const Downloads&) = delete;
  Downloads& operator=(const Downloads&) = delete;

  // A navigation a view follows: the user's click on it may start a download.
  void Navigating(WebKitWebView* view, WebKitNavigationAction* action);
  // Why a response of a view that the engine would save to a file is not saved; "" when it may
  // become a download.
  std::string Refusal(WebKitWebView* view, WebKitURIRequest* request) const;
  // The context started a download: the save dialog opens for it, or it is cancelled.
  void Started(WebKitDownload* download);
  // The user chose to save a picture of a view's page (its right-click menu).
  void SaveChosen(WebKitWebView* view, const std::string& uri);
  // Whether an address's content is the chat site's (a blob: the page's that made it).
  bool IsSites(const std::string& uri) const;
  // A view goes: what it was clicked on goes too.
  void Forget(WebKitWebView* view);

 private:
  struct Save;

  // Why a download from this view, at this address, asked for by a document at referrer, is not
  // saved; "" when it may be.
  std::string Refusal(WebKitWebView* view, const std::string& uri,
                      const std::string& referrer) const;
  void Decide(Save& save, const std::string& suggested);
  void Chosen(Save& save, const std::string& target);
  void Finished(Save& save);
  void Failed(Save& save, const std::string& why);
  void Drop(Save& save);
  void Notify(const std::string& summary, const std::string& body, const std::string& shown);
  void ShowInFolder(const std::string& path);

  static gboolean OnDecideDestination(WebKitDownload* download, gchar* suggested, gpointer save);
  static void OnFailed(WebKitDownload* download, GError* error, gpointer save);
  static void OnFinished(WebKitDownload* download, gpointer save);
  static void OnResponse(GtkNativeDialog* chooser, gint response, gpointer save);
  void ActionInvoked(guint32 id, const std::string& action) override;
  static void OnShown(GObject* bus, GAsyncResult* result, gpointer data);

  std::string siteOrigin_;
  runtime::DesktopServices& desktop_;
  DownloadClicks clicks_;
  std::string chosen_;  // the picture the user last chose to save
  WebKitWebView* chosenIn_ = nullptr;
  std::vector<std::unique_ptr<Save>> saves_;
  std::set<GtkWidget*> asking_;  // the windows that show a save dialog
  NotificationBus& notifications_;
  std::map<guint32, std::string> shown_;  // the desktop's notifications of saved files
};

}  // namespace desktop
