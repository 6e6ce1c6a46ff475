// The web engine's shared context: one per process, with persistent site data so that a login
// survives a restart, web processes in the bubblewrap sandbox where it is available, and one
// policy for what pages may do in every view.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

#include "web_policy.h"

namespace desktop {

class WebEngine {
 public:
  // appPath: the program's folder, which holds the local pages the views may load. siteBase: the
  // chat site (scheme and host), whose pages may show desktop notifications.
  WebEngine(std::string appPath, const std::string& siteBase);
  ~WebEngine();
  WebEngine(const WebEngine&) = delete;
  WebEngine& operator=(const WebEngine&) = delete;

  // Created on first use.
  WebKitWebContext* Context();
  // A new view on the shared context, not yet shown.
  GtkWidget* NewView();
  bool Sandboxed() const { return sandboxed_; }
  // Lets go of the context, so the engine ends its network process.
  void Shutdown();

  // Where site data and the cache live: $XDG_DATA_HOME/velvetden and $XDG_CACHE_HOME/velvetden.
  static std::string DataFolder();
  static std::string CacheFolder();

 private:
  std::string appPath_;
  WebPolicy policy_;
  WebKitWebsiteDataManager* dataManager_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  bool sandboxed_ = false;
};

}  // namespace desktop
