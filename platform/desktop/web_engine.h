// The web engine's shared context: one per process, with persistent site data so that a login
// survives a restart, and web processes in the bubblewrap sandbox where it is available.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace desktop {

class WebEngine {
 public:
  // appPath: the program's folder, which holds the local pages the views may load.
  explicit WebEngine(std::string appPath);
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
  WebKitWebsiteDataManager* dataManager_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  bool sandboxed_ = false;
};

}  // namespace desktop
