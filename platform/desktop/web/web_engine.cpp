// The shared web context: site data folders, persistent cookies and the web process sandbox.
#include "web/web_engine.h"

#include <cstdio>
#include <utility>

#include "guard.h"
#include "linux/spelling.h"
#include "linux/xdg_folders.h"
#include "report/report.h"

namespace desktop {

namespace {

// The home, data and cache folders come from the Linux layer, read afresh; GLib's own answer only
// where the user has no home at all.
std::string UnderUserFolder(std::string base, const char* glibBase) {
  gchar* path = g_build_filename(base.empty() ? glibBase : base.c_str(), "velvetden", nullptr);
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

// Text fields are checked in the user's languages that have a dictionary; without one nothing is
// underlined. WebKit's menu on a misspelled word offers the guesses.
void EnableSpelling(WebKitWebContext* context) {
  const std::vector<std::string> languages = linux_platform::SpellingLanguages(
      linux_platform::LocaleFromEnvironment(), linux_platform::InstalledDictionaries());
  if (languages.empty()) return;
  std::vector<const gchar*> names;
  for (const std::string& language : languages) names.push_back(language.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

// How often the web and network processes measure their own memory. Each measurement reads the
// process's whole memory map (about 10 ms of a core for a chat page); at the engine's default of
// every 30 s, that was most of what an idle page cost, twice over with the donation page's process.
// The measurement only decides when a process that has grown past a third of the memory limit
// gives memory back, which a chat page does not reach; noticing it within two minutes is soon
// enough.
constexpr double kMemoryCheckSeconds = 120;

WebKitMemoryPressureSettings* MemoryChecks() {
  WebKitMemoryPressureSettings* settings = webkit_memory_pressure_settings_new();
  webkit_memory_pressure_settings_set_poll_interval(settings, kMemoryCheckSeconds);
  return settings;
}

}  // namespace

WebEngine::WebEngine(std::string appPath, const std::string& siteBase,
                     runtime::DesktopServices& desktop, Attention& attention)
    : appPath_(std::move(appPath)), policy_(siteBase, desktop, attention) {}

WebEngine::~WebEngine() {
  Shutdown();
}

std::string WebEngine::DataFolder() {
  return UnderUserFolder(linux_platform::DataHome(), g_get_user_data_dir());
}

std::string WebEngine::CacheFolder() {
  return UnderUserFolder(linux_platform::CacheHome(), g_get_user_cache_dir());
}

WebKitWebContext* WebEngine::Context() {
  if (context_ != nullptr) return context_;
  dataManager_ =
      webkit_website_data_manager_new("base-data-directory", DataFolder().c_str(),
                                      "base-cache-directory", CacheFolder().c_str(), nullptr);
  WebKitMemoryPressureSettings* memory = MemoryChecks();
  // The network process takes the settings when it starts, the web processes from their context.
  webkit_website_data_manager_set_memory_pressure_settings(memory);
  context_ =
      WEBKIT_WEB_CONTEXT(g_object_new(WEBKIT_TYPE_WEB_CONTEXT, "website-data-manager", dataManager_,
                                      "memory-pressure-settings", memory, nullptr));
  webkit_memory_pressure_settings_free(memory);
  policy_.AttachContext(context_);
  EnableSpelling(context_);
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
    report::Warn("bwrap not found; web pages run without a sandbox");
  }
  return context_;
}

void WebEngine::Open() {
  if (open_ || shutDown_) return;
  open_ = true;
  Context();
  std::string data = DataFolder();
  for (const std::string& folder : {data, CacheFolder()}) {
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0) {
      report::Warn("cannot create " + folder + "; site data will not be kept");
    }
  }
  gchar* cookies = g_build_filename(data.c_str(), "cookies.sqlite", nullptr);
  webkit_cookie_manager_set_persistent_storage(
      webkit_website_data_manager_get_cookie_manager(dataManager_), cookies,
      WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  g_free(cookies);
  // Views and their loads, in the order they were asked for; one may ask for a further one.
  while (!waiting_.empty()) {
    auto first = waiting_.begin();
    std::function<void()> load = std::move(first->second);
    waiting_.erase(first);
    load();
  }
}

std::uint64_t WebEngine::RunWhenOpen(std::function<void()> load) {
  if (open_) {
    load();
    return 0;
  }
  std::uint64_t token = nextWaiting_++;
  waiting_.emplace(token, std::move(load));
  return token;
}

void WebEngine::Forget(std::uint64_t waiting) {
  waiting_.erase(waiting);
}

void WebEngine::OpenAfterFirstFrame(GtkWidget* toplevel) {
  if (open_ || openScheduled_) return;
  openScheduled_ = true;
  // After the frame: once the window's first drawing is done, at the next idle moment.
  g_signal_connect_data(toplevel, "draw",
                        G_CALLBACK(+[](GtkWidget* widget, cairo_t*, gpointer self) -> gboolean {
                          g_signal_handlers_disconnect_matched(widget, G_SIGNAL_MATCH_DATA, 0, 0,
                                                               nullptr, nullptr, self);
                          g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, OpenNow, self, nullptr);
                          return FALSE;
                        }),
                        this, nullptr, G_CONNECT_AFTER);
  // A window that is never drawn (no compositor, say) does not keep the pages away for long.
  g_timeout_add(1500, OpenNow, this);
}

gboolean WebEngine::OpenNow(gpointer self) {
  Guarded("opening the web engine", [&] { static_cast<WebEngine*>(self)->Open(); });
  return G_SOURCE_REMOVE;
}

GtkWidget* WebEngine::NewView(const std::string& family, bool followsZoom) {
  // A view starts processes: only once the engine is open.
  Open();
  std::vector<WebKitWebView*>& relatives = families_[family];
  GtkWidget* view = nullptr;
  if (relatives.empty()) {
    view = webkit_web_view_new_with_context(Context());
  } else {
    view = webkit_web_view_new_with_related_view(relatives.front());
  }
  relatives.push_back(WEBKIT_WEB_VIEW(view));
  g_object_weak_ref(G_OBJECT(view), OnViewGone, this);
  // Composited drawing places a view's pixels wrongly when the view lies at an offset in a
  // clipping container, as the layouts' views do: every view draws through cairo.
  webkit_settings_set_hardware_acceleration_policy(
      webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
      WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  policy_.AttachView(WEBKIT_WEB_VIEW(view));
  // The chat views are the ones that follow the page zoom; the other is the donation view.
  policy_.AttachKind(WEBKIT_WEB_VIEW(view), followsZoom ? ViewKind::Chat : ViewKind::Donation);
  if (followsZoom) zoom_.Follow(WEBKIT_WEB_VIEW(view));
  return view;
}

void WebEngine::OnViewGone(gpointer self, GObject* view) {
  for (auto& [family, views] : static_cast<WebEngine*>(self)->families_) {
    std::erase(views, reinterpret_cast<WebKitWebView*>(view));
  }
}

void WebEngine::Shutdown() {
  shutDown_ = true;
  settings_.Flush();
  policy_.WithdrawNotifications();
  for (auto& [family, views] : families_) {
    for (WebKitWebView* view : views) g_object_weak_unref(G_OBJECT(view), OnViewGone, this);
  }
  families_.clear();
  waiting_.clear();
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
