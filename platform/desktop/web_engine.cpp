// The shared web context: site data folders, persistent cookies and the web process sandbox.
#include "web_engine.h"

#include <cstdio>
#include <utility>

#include "guard.h"

namespace desktop {

namespace {

std::string UnderUserFolder(const char* base) {
  gchar* path = g_build_filename(base, "velvetden", nullptr);
  std::string result = path;
  g_free(path);
  return result;
}

// Folders that the sandbox shows anyway or cannot take.
bool SandboxCanAdd(const std::string& path) {
  if (path.empty() || path == "/" || path[0] != '/') return false;
  for (const char* prefix : {"/usr", "/proc", "/sys", "/dev", "/etc", "/lib"}) {
    std::string p = prefix;
    if (path == p || path.rfind(p + "/", 0) == 0) return false;
  }
  return g_file_test(path.c_str(), G_FILE_TEST_IS_DIR);
}

}  // namespace

WebEngine::WebEngine(std::string appPath, const std::string& siteBase)
    : appPath_(std::move(appPath)), policy_(siteBase) {}

WebEngine::~WebEngine() {
  Shutdown();
}

std::string WebEngine::DataFolder() {
  return UnderUserFolder(g_get_user_data_dir());
}

std::string WebEngine::CacheFolder() {
  return UnderUserFolder(g_get_user_cache_dir());
}

WebKitWebContext* WebEngine::Context() {
  if (context_ != nullptr) return context_;
  std::string data = DataFolder();
  std::string cache = CacheFolder();
  for (const std::string& folder : {data, cache}) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      std::fprintf(stderr, "velvetden: cannot create %s; site data will not be kept\n",
                   folder.c_str());
    }
  }
  dataManager_ = webkit_website_data_manager_new("base-data-directory", data.c_str(),
                                                 "base-cache-directory", cache.c_str(), nullptr);
  context_ = webkit_web_context_new_with_website_data_manager(dataManager_);
  gchar* cookies = g_build_filename(data.c_str(), "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(dataManager_), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(cookies);
  policy_.AttachContext(context_);

  gchar* bwrap = g_find_program_in_path("bwrap");
  sandboxed_ = bwrap != nullptr;
  g_free(bwrap);
  if (sandboxed_) {
    webkit_web_context_set_sandbox_enabled(context_, TRUE);
    // The program's own pages (the donation page) are loaded from its folder.
    if (SandboxCanAdd(appPath_)) {
      webkit_web_context_add_path_to_sandbox(context_, appPath_.c_str(), TRUE);
    }
  } else {
    webkit_web_context_set_sandbox_enabled(context_, FALSE);
    std::fprintf(stderr, "velvetden: bwrap not found; web pages run without a sandbox\n");
  }
  return context_;
}

GtkWidget* WebEngine::NewView() {
  GtkWidget* view = webkit_web_view_new_with_context(Context());
  // Composited drawing places a view's pixels wrongly when the view lies at an offset in a
  // clipping container, as the layouts' views do: every view draws through cairo.
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  policy_.AttachView(WEBKIT_WEB_VIEW(view));
  return view;
}

void WebEngine::Shutdown() {
  if (context_ != nullptr) {
    g_object_unref(context_);
    context_ = nullptr;
  }
  if (dataManager_ != nullptr) {
    g_object_unref(dataManager_);
    dataManager_ = nullptr;
  }
}

}  // namespace desktop
