// The web engine's shared context: one per process, with persistent site data so that a login
// survives a restart, web processes in the bubblewrap sandbox where it is available, and one
// policy for what pages may do in every view.
#pragma once

#include <webkit2/webkit2.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "settings_store.h"
#include "web/web_policy.h"
#include "web/zoom.h"

namespace desktop {

class Attention;

class WebEngine {
 public:
  // appPath: the program's folder, which holds the local pages the views may load. siteBase: the
  // chat site (scheme and host), whose pages may show desktop notifications.
  // desktop: where the pages' outside links go. attention: where the pages' notifications call
  // for the user.
  WebEngine(std::string appPath, const std::string& siteBase, runtime::DesktopServices& desktop,
            Attention& attention);
  ~WebEngine();
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  // A new view on the shared context, not yet shown; it opens the engine. The views of one family
  // (the same control in every window: all chat views, all donation views) share one web process,
  // so a further window costs no processes; views of different families never share one, so the
  // chat pages cannot reach the program's own local page even through their process.
  // followsZoom: the view shows the page zoom the user sets in any such view (the chat views).
  GtkWidget* NewView(const std::string& family, bool followsZoom = false);
  bool Sandboxed() const { return sandboxed_; }

  // The engine opens (makes its data folders, takes its cookie file, lets views be made, which
  // starts its processes) once the first window is on the screen, so that nothing holds the
  // splash back. Until then views and their loads wait: RunWhenOpen runs one at once when the
  // engine is open, else when it opens; the number it returns takes it back.
  std::uint64_t RunWhenOpen(std::function<void()> load);
  void Forget(std::uint64_t waiting);
  // Opens the engine once a toplevel has drawn its first frame (or a little later, whatever
  // happens).
  void OpenAfterFirstFrame(GtkWidget* toplevel);
  // Lets go of the context, so the engine ends its network process, and writes the settings
  // that are still to be written.
  void Shutdown();

  // Where site data and the cache live: $XDG_DATA_HOME/velvetden and $XDG_CACHE_HOME/velvetden.
  static std::string DataFolder();
  static std::string CacheFolder();

 private:
  // Created on first use.
  WebKitWebContext* Context();
  void Open();
  static gboolean OpenNow(gpointer self);

  std::string appPath_;
  WebPolicy policy_;
  SettingsStore settings_;
  PageZoom zoom_{settings_};
  WebKitWebsiteDataManager* dataManager_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  bool sandboxed_ = false;
  bool open_ = false;
  bool openScheduled_ = false;
  bool shutDown_ = false;
  std::map<std::uint64_t, std::function<void()>> waiting_;
  std::uint64_t nextWaiting_ = 1;
  std::map<std::string, std::vector<WebKitWebView*>> families_;  // live views, weakly held

  static void OnViewGone(gpointer self, GObject* view);
};

}  // namespace desktop
