// Downloads through the save dialog (GtkFileChooserNative, the desktop's file chooser portal where
// there is one), the file written beside its place and renamed when whole, and the desktop
// notification of a saved file (org.freedesktop.Notifications) whose action shows it in the file
// manager (org.freedesktop.FileManager1).
#include "web/downloads.h"

#include <glib/gstdio.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <utility>

#include "guard.h"
#include "report/report.h"
#include "signal_connection.h"
#include "web/save_rules.h"
#include "web/web_policy.h"

namespace desktop {

namespace {

std::string RequestUri(WebKitURIRequest* request) {
  const gchar* uri = request != nullptr ? webkit_uri_request_get_uri(request) : nullptr;
  return uri != nullptr ? uri : "";
}

std::string Referrer(WebKitURIRequest* request) {
  SoupMessageHeaders* headers =
      request != nullptr ? webkit_uri_request_get_http_headers(request) : nullptr;
  const char* referrer =
      headers != nullptr ? soup_message_headers_get_one(headers, "Referer") : nullptr;
  return referrer != nullptr ? referrer : "";
}

// The origin a download's content comes from: a blob's is the origin of the page that made it.
std::string ContentOrigin(const std::string& uri) {
  constexpr std::string_view kBlob = "blob:";
  if (g_ascii_strncasecmp(uri.c_str(), kBlob.data(), kBlob.size()) == 0) {
    return WebPolicy::OriginOf(uri.substr(kBlob.size()));
  }
  return WebPolicy::OriginOf(uri);
}

std::string DownloadFolder() {
  const gchar* folder = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
  if (folder != nullptr && g_file_test(folder, G_FILE_TEST_IS_DIR)) return folder;
  return g_get_home_dir();
}

}  // namespace

// One download from the moment it is allowed until it is saved or given up.
struct Downloads::Save {
  Downloads* owner;
  WebKitDownload* download;  // owned
  std::string uri;
  GtkWidget* window = nullptr;              // the window of the view that started it
  GtkFileChooserNative* chooser = nullptr;  // owned, while the dialog is open
  std::string target;                       // the file the user chose
  std::string temporary;                    // where it is written until whole
  bool failed = false;
  std::vector<SignalConnection> handlers;
  SignalConnection response;
};

Downloads::Downloads(std::string siteOrigin, runtime::DesktopServices& desktop,
                     NotificationBus& notifications, const MonotonicClock& clock)
    : siteOrigin_(std::move(siteOrigin)),
      desktop_(desktop),
      clicks_(clock),
      notifications_(notifications) {
  notifications_.Listen(*this);
}

Downloads::~Downloads() {
  while (!saves_.empty()) {
    Save& save = *saves_.back();
    // Its end is not waited for: what it wrote goes now.
    save.handlers.clear();
    webkit_download_cancel(save.download);
    if (!save.temporary.empty()) g_unlink(save.temporary.c_str());
    Drop(save);
  }
}

void Downloads::Navigating(WebKitWebView* view, WebKitNavigationAction* action) {
  if (!webkit_navigation_action_is_user_gesture(action)) return;
  clicks_.Clicked(view, RequestUri(webkit_navigation_action_get_request(action)));
}

bool Downloads::IsSites(const std::string& uri) const {
  return !siteOrigin_.empty() && ContentOrigin(uri) == siteOrigin_;
}

void Downloads::Forget(WebKitWebView* view) {
  clicks_.Spend(view);
  if (chosenIn_ == view) chosenIn_ = nullptr;
}

std::string Downloads::Refusal(WebKitWebView* view, const std::string& uri,
                               const std::string& referrer) const {
  if (!IsSites(uri)) return "not of the chat site";
  const bool chosen = view != nullptr && view == chosenIn_ && uri == chosen_;
  if (chosen) return "";
  // A blob is the page's own making: its address names the page's origin. Anything else names
  // the page that asked for it in its referrer; without one, nothing says which frame asked.
  if (uri.rfind("blob:", 0) != 0 && WebPolicy::OriginOf(referrer) != siteOrigin_) {
    return "asked for by a frame not of the chat site";
  }
  if (view == nullptr || !clicks_.Allows(view, uri)) return "without a click";
  return "";
}

std::string Downloads::Refusal(WebKitWebView* view, WebKitURIRequest* request) const {
  return Refusal(view, RequestUri(request), Referrer(request));
}

void Downloads::SaveChosen(WebKitWebView* view, const std::string& uri) {
  if (!IsSites(uri)) {
    report::Info("a picture not of the chat site (" + uri + ") is not saved");
    return;
  }
  chosen_ = uri;
  chosenIn_ = view;
  WebKitDownload* download = webkit_web_view_download_uri(view, uri.c_str());
  // The context announces it as every other download; what it makes of it is already decided.
  if (download != nullptr) g_object_unref(download);
}

void Downloads::Started(WebKitDownload* download) {
  WebKitURIRequest* request = webkit_download_get_request(download);
  WebKitWebView* view = webkit_download_get_web_view(download);
  const std::string uri = RequestUri(request);
  const std::string refusal = Refusal(view, uri, Referrer(request));
  if (!refusal.empty()) {
    report::Info("the download of " + uri + " (" + refusal + ") refused");
    // Should the engine still ask where to save it, nowhere is the answer.
    g_signal_connect_data(download, "decide-destination",
                          G_CALLBACK(+[](WebKitDownload* d, gchar*, gpointer) -> gboolean {
                            webkit_download_cancel(d);
                            return TRUE;
                          }),
                          nullptr, nullptr, GConnectFlags{});
    webkit_download_cancel(download);
    return;
  }
  // One click, one download.
  if (view == chosenIn_ && uri == chosen_) {
    chosenIn_ = nullptr;
  } else {
    clicks_.Spend(view);
  }
  auto save = std::make_unique<Save>();
  save->owner = this;
  save->download = WEBKIT_DOWNLOAD(g_object_ref(download));
  save->uri = uri;
  save->window = GTK_WIDGET(WebPolicy::WindowOfView(view));
  save->handlers.emplace_back(download, "decide-destination", G_CALLBACK(OnDecideDestination),
                              save.get());
  save->handlers.emplace_back(download, "failed", G_CALLBACK(OnFailed), save.get());
  save->handlers.emplace_back(download, "finished", G_CALLBACK(OnFinished), save.get());
  saves_.push_back(std::move(save));
}

gboolean Downloads::OnDecideDestination(WebKitDownload*, gchar* suggested, gpointer data) {
  return Guarded("a download's destination", [&]() -> gboolean {
    auto* save = static_cast<Save*>(data);
    save->owner->Decide(*save, suggested != nullptr ? suggested : "");
    // The destination comes later, from the dialog, or the download is cancelled.
    return TRUE;
  });
}

void Downloads::Decide(Save& save, const std::string& suggested) {
  // One dialog at a time in a window: a page cannot stack them up behind the open one.
  if (save.window != nullptr && asking_.count(save.window) != 0) {
    report::Info("the download of " + save.uri + " came while a save dialog is open; refused");
    webkit_download_cancel(save.download);
    return;
  }
  save.chooser = gtk_file_chooser_native_new("Save File", GTK_WINDOW(save.window),
                                             GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(save.chooser);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  gtk_file_chooser_set_current_folder(chooser, DownloadFolder().c_str());
  gtk_file_chooser_set_current_name(chooser, SafeFileName(suggested).c_str());
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(save.chooser), TRUE);
  save.response = SignalConnection(save.chooser, "response", G_CALLBACK(OnResponse), &save);
  if (save.window != nullptr) asking_.insert(save.window);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(save.chooser));
}

void Downloads::OnResponse(GtkNativeDialog* chooser, gint response, gpointer data) {
  Guarded("the save dialog's answer", [&] {
    auto* save = static_cast<Save*>(data);
    std::string target;
    if (response == GTK_RESPONSE_ACCEPT) {
      gchar* file = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(chooser));
      if (file != nullptr) target = file;
      g_free(file);
    }
    save->response.Disconnect();
    save->owner->asking_.erase(save->window);
    save->chooser = nullptr;
    // The chooser goes once it has finished answering: GTK still uses it after this signal.
    g_idle_add(
        +[](gpointer done) -> gboolean {
          g_object_unref(done);
          return G_SOURCE_REMOVE;
        },
        chooser);
    save->owner->Chosen(*save, target);
  });
}

void Downloads::Chosen(Save& save, const std::string& target) {
  if (target.empty()) {
    report::Info("the download of " + save.uri + " was not saved: the dialog was cancelled");
    webkit_download_cancel(save.download);
    return;
  }
  // Written beside the chosen file under a name of its own, so that neither a file of the same
  // name nor the chosen name holds half a download at any time.
  gchar* folder = g_path_get_dirname(target.c_str());
  gchar* pattern = g_build_filename(folder, ".velvetden-download-XXXXXX", nullptr);
  g_free(folder);
  const int fd = g_mkstemp(pattern);
  const int error = errno;
  std::string temporary = pattern;
  g_free(pattern);
  if (fd < 0) {
    save.target = target;
    Failed(save, std::string("cannot write in its folder: ") + g_strerror(error));
    webkit_download_cancel(save.download);
    return;
  }
  g_close(fd, nullptr);
  save.target = target;
  save.temporary = std::move(temporary);
  webkit_download_set_allow_overwrite(save.download, TRUE);
  webkit_download_set_destination(save.download, save.temporary.c_str());
}

void Downloads::OnFailed(WebKitDownload*, GError* error, gpointer data) {
  Guarded("a download that failed", [&] {
    auto* save = static_cast<Save*>(data);
    save->failed = true;
    if (!g_error_matches(error, WEBKIT_DOWNLOAD_ERROR, WEBKIT_DOWNLOAD_ERROR_CANCELLED_BY_USER)) {
      save->owner->Failed(*save, error != nullptr ? error->message : "unknown error");
    }
  });
}

void Downloads::OnFinished(WebKitDownload*, gpointer data) {
  Guarded("a download that ended", [&] {
    auto* save = static_cast<Save*>(data);
    save->owner->Finished(*save);
  });
}

void Downloads::Failed(Save& save, const std::string& why) {
  save.failed = true;
  const std::string name =
      std::filesystem::path(save.target.empty() ? save.uri : save.target).filename().string();
  report::Warn("the download of " + save.uri + " failed: " + why);
  Notify("Download failed", name + " was not saved: " + why, "");
}

void Downloads::Finished(Save& save) {
  if (!save.temporary.empty()) {
    if (!save.failed && g_rename(save.temporary.c_str(), save.target.c_str()) != 0) {
      Failed(save, std::string("cannot put it in place: ") + g_strerror(errno));
    }
    // Nothing of an unfinished download stays behind.
    if (save.failed) g_unlink(save.temporary.c_str());
  }
  if (!save.failed && !save.target.empty()) {
    report::Info("the download of " + save.uri + " was saved as " + save.target);
    Notify("Download complete",
           std::filesystem::path(save.target).filename().string() + " is saved.", save.target);
  }
  Drop(save);
}

void Downloads::Drop(Save& save) {
  if (save.chooser != nullptr) {
    asking_.erase(save.window);
    save.response.Disconnect();
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(save.chooser));
    g_object_unref(save.chooser);
    save.chooser = nullptr;
  }
  save.handlers.clear();
  g_object_unref(save.download);
  std::erase_if(saves_, [&](const auto& each) { return each.get() == &save; });
}

// A saved file's notification shows it in its folder; a failure's shows nothing.
void Downloads::Notify(const std::string& summary, const std::string& body,
                       const std::string& shown) {
  std::vector<std::string> actions;
  if (!shown.empty()) actions = {"default", "Show in Folder", "show", "Show in Folder"};
  notifications_.Notify(0, summary, body, actions, [this, shown](guint32 id) {
    if (id != 0 && !shown.empty()) shown_[id] = shown;
  });
}

void Downloads::ActionInvoked(guint32 id, const std::string& action) {
  auto shown = shown_.find(id);
  if (shown == shown_.end()) return;
  if (action == "default" || action == "show") ShowInFolder(shown->second);
}

// The folder to open when the file manager cannot show the file itself; the desktop's services
// outlive the downloads, so a late answer finds them still there.
struct ShowTicket {
  runtime::DesktopServices& desktop;
  std::string path;
};

void Downloads::ShowInFolder(const std::string& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return;
  const gchar* uris[] = {uri, nullptr};
  // The process's one session connection, which the notification that asked came through.
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
  if (bus == nullptr) {
    g_free(uri);
    return;
  }
  g_dbus_connection_call(bus, "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
                         "org.freedesktop.FileManager1", "ShowItems",
                         g_variant_new("(^ass)", uris, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                         nullptr, OnShown, new ShowTicket{desktop_, path});
  g_object_unref(bus);
  g_free(uri);
}

void Downloads::OnShown(GObject* bus, GAsyncResult* result, gpointer data) {
  Guarded("a saved file shown", [&] {
    auto* ticket = static_cast<ShowTicket*>(data);
    GError* error = nullptr;
    GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
    if (reply != nullptr) {
      g_variant_unref(reply);
    } else {
      report::Info(std::string("no file manager shows the saved file (") + error->message +
                   "); its folder opens instead");
      g_error_free(error);
      gchar* folder = g_path_get_dirname(ticket->path.c_str());
      ticket->desktop.OpenFolder(folder);
      g_free(folder);
    }
    delete ticket;
  });
}

}  // namespace desktop
