// Files dropped on a chat view, handed to its page.
#include "web/file_drops.h"

#include <gio/gio.h>

#include <filesystem>
#include <memory>

#include "guard.h"
#include "report/report.h"
#include "web/drop_script.h"
#include "web/web_policy.h"

namespace desktop {

namespace {

// The local files a drag offers, kept on the drag itself: they go when it does.
constexpr const char* kPathsKey = "velvetden-dropped-files";

std::vector<std::string>* OfferedPaths(GdkDragContext* drag) {
  return static_cast<std::vector<std::string>*>(g_object_get_data(G_OBJECT(drag), kPathsKey));
}

std::string TypeOf(const std::string& name, const std::string& bytes) {
  gchar* guess = g_content_type_guess(name.c_str(), reinterpret_cast<const guchar*>(bytes.data()),
                                      bytes.size(), nullptr);
  gchar* type = guess != nullptr ? g_content_type_get_mime_type(guess) : nullptr;
  std::string result = type != nullptr ? type : "";
  g_free(type);
  g_free(guess);
  return result == "application/octet-stream" ? "" : result;
}

}  // namespace

void FileDrops::Attach(WebKitWebView* view, std::vector<SignalConnection>& handlers) {
  // Before the engine's own handlers: it asks for the drag's data while the pointer moves over
  // the view, and takes the drop unless the client has.
  handlers.emplace_back(view, "drag-data-received", G_CALLBACK(OnDataReceived), this);
  handlers.emplace_back(view, "drag-drop", G_CALLBACK(OnDrop), this);
}

void FileDrops::OnDataReceived(GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data,
                               guint, guint, gpointer) {
  Guarded("a drag's data", [&] {
    if (gtk_selection_data_get_target(data) != gdk_atom_intern_static_string("text/uri-list")) {
      return;
    }
    gchar** uris = gtk_selection_data_get_uris(data);
    if (uris == nullptr) return;
    auto* paths = new std::vector<std::string>;
    for (gchar** uri = uris; *uri != nullptr; ++uri) {
      gchar* host = nullptr;
      // Only files of this computer: a file: address of another host names nothing here.
      gchar* path = g_filename_from_uri(*uri, &host, nullptr);
      if (path != nullptr && (host == nullptr || g_strcmp0(host, "localhost") == 0)) {
        paths->emplace_back(path);
      }
      g_free(path);
      g_free(host);
    }
    g_strfreev(uris);
    g_object_set_data_full(G_OBJECT(drag), kPathsKey, paths, [](gpointer list) {
      delete static_cast<std::vector<std::string>*>(list);
    });
  });
}

gboolean FileDrops::OnDrop(GtkWidget* widget, GdkDragContext* drag, gint x, gint y, guint time,
                           gpointer self) {
  return Guarded("a drop", [&]() -> gboolean {
    const std::vector<std::string>* paths = OfferedPaths(drag);
    auto* drops = static_cast<FileDrops*>(self);
    WebKitWebView* view = WEBKIT_WEB_VIEW(widget);
    // Anything but files, or files on a page not of the chat site: the engine's own drop, whose
    // attempt to show a file the policy refuses.
    if (paths == nullptr || paths->empty() || drops->siteOrigin_.empty() ||
        WebPolicy::OriginOf(WebPolicy::ViewAddress(view)) != drops->siteOrigin_) {
      return FALSE;
    }
    const bool given = drops->Give(view, *paths, x, y);
    gtk_drag_finish(drag, given, FALSE, time);
    return TRUE;
  });
}

bool FileDrops::Give(WebKitWebView* view, const std::vector<std::string>& paths, gint x,
                     gint y) const {
  const std::string address = WebPolicy::ViewAddress(view);
  if (paths.size() > kMaxDroppedFiles) {
    report::Info(std::to_string(paths.size()) + " files dropped on " + address +
                 ": more than a drop takes; refused");
    return false;
  }
  // The sizes first, so that a file too large is refused without being read into memory.
  std::uintmax_t announced = 0;
  for (const std::string& path : paths) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (!error) announced += size;  // what cannot be measured is refused when it is read
  }
  if (announced > kMaxDroppedBytes) {
    report::Info("the files dropped on " + address + " are larger than a drop takes; refused");
    return false;
  }
  std::vector<DroppedFile> files;
  std::size_t total = 0;
  std::string names;
  for (const std::string& path : paths) {
    gchar* contents = nullptr;
    gsize length = 0;
    GError* error = nullptr;
    if (!g_file_test(path.c_str(), G_FILE_TEST_IS_REGULAR) ||
        !g_file_get_contents(path.c_str(), &contents, &length, &error)) {
      report::Info(path + " dropped on " + address + " cannot be read (" +
                   (error != nullptr ? error->message : "not a file") + "); the drop is refused");
      if (error != nullptr) g_error_free(error);
      return false;
    }
    total += length;
    DroppedFile file{std::filesystem::path(path).filename().string(), "",
                     std::string(contents, length)};
    g_free(contents);
    // A file may have grown since its size was read.
    if (total > kMaxDroppedBytes) {
      report::Info("the files dropped on " + address + " are larger than a drop takes; refused");
      return false;
    }
    file.type = TypeOf(file.name, file.bytes);
    names += (names.empty() ? "" : ", ") + file.name;
    files.push_back(std::move(file));
  }
  // The page measures in its own pixels, which the zoom enlarges.
  const double zoom = webkit_web_view_get_zoom_level(view);
  const std::string script = DropScript(x / zoom, y / zoom, files);
  webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                      nullptr, nullptr, nullptr, OnGiven,
                                      new std::string(names + " dropped on " + address));
  return true;
}

void FileDrops::OnGiven(GObject* view, GAsyncResult* result, gpointer what) {
  std::unique_ptr<std::string> dropped(static_cast<std::string*>(what));
  Guarded("a drop's answer", [&] {
    GError* error = nullptr;
    JSCValue* value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error);
    if (value == nullptr) {
      report::Info(*dropped + " did not reach the page (" +
                   (error != nullptr ? error->message : "?") + ")");
      if (error != nullptr) g_error_free(error);
      return;
    }
    gchar* answer = jsc_value_is_string(value) ? jsc_value_to_string(value) : nullptr;
    report::Info(*dropped + ": " + (answer != nullptr ? answer : "?") + " by the page");
    g_free(answer);
    g_object_unref(value);
  });
}

}  // namespace desktop
