// The file chooser of a page's file input, through GtkFileChooserNative: the desktop's portal
// when GTK uses one (in a sandbox, or with GTK_USE_PORTAL=1), else GTK's own chooser.
#include "web/file_picker.h"

#include <string>
#include <utility>
#include <vector>

#include "guard.h"
#include "report/report.h"
#include "web/web_policy.h"

namespace desktop {

FilePicker::~FilePicker() {
  Close(false);
}

void FilePicker::Ask(WebKitWebView* view, WebKitFileChooserRequest* request) {
  const std::string page = WebPolicy::ViewAddress(view);
  if (open_ != nullptr) {
    report::Info(page + " asked for a file chooser while one is open; refused");
    webkit_file_chooser_request_cancel(request);
    return;
  }
  GtkWindow* parent = WebPolicy::WindowOfView(view);
  const bool multiple = webkit_file_chooser_request_get_select_multiple(request) != FALSE;
  GtkFileChooserNative* chooser = gtk_file_chooser_native_new(
      multiple ? "Choose Files for the Page" : "Choose a File for the Page", parent,
      GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(chooser), TRUE);
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(chooser), multiple);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(chooser), TRUE);
  // The types the page accepts, as the engine reads its "accept"; the user may still pick any.
  if (GtkFileFilter* accepted = webkit_file_chooser_request_get_mime_types_filter(request)) {
    gtk_file_filter_set_name(accepted, "What the page accepts");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), accepted);
    GtkFileFilter* all = gtk_file_filter_new();
    gtk_file_filter_set_name(all, "All files");
    gtk_file_filter_add_pattern(all, "*");
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), all);
  }
  view_ = view;
  open_ = WEBKIT_FILE_CHOOSER_REQUEST(g_object_ref(request));
  chooser_ = chooser;
  response_ = SignalConnection(chooser, "response", G_CALLBACK(OnResponse), this);
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(chooser));
}

void FilePicker::Close(bool accepted) {
  if (open_ == nullptr) return;
  WebKitFileChooserRequest* request = std::exchange(open_, nullptr);
  GtkFileChooserNative* chooser = std::exchange(chooser_, nullptr);
  view_ = nullptr;
  response_.Disconnect();
  std::vector<std::string> paths;
  if (accepted) {
    GSList* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(chooser));
    for (GSList* f = files; f != nullptr; f = f->next) {
      // The page is given files of this computer only, by their paths.
      if (gchar* path = g_file_get_path(G_FILE(f->data))) {
        paths.emplace_back(path);
        g_free(path);
      }
    }
    g_slist_free_full(files, g_object_unref);
  }
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
  } else {
    std::vector<const gchar*> list;
    for (const std::string& path : paths) list.push_back(path.c_str());
    list.push_back(nullptr);
    webkit_file_chooser_request_select_files(request, list.data());
  }
  g_object_unref(request);
  // Hidden now (the portal's request closed, when it still runs); let go of only once GTK has
  // returned from the answer it is giving, which still reads the chooser.
  gtk_native_dialog_hide(GTK_NATIVE_DIALOG(chooser));
  g_idle_add(
      [](gpointer data) -> gboolean {
        g_object_unref(data);
        return G_SOURCE_REMOVE;
      },
      chooser);
}

void FilePicker::Forget(WebKitWebView* view) {
  if (view_ == view) Close(false);
}

void FilePicker::OnResponse(GtkNativeDialog*, gint response, gpointer self) {
  Guarded("a file chooser answered",
          [&] { static_cast<FilePicker*>(self)->Close(response == GTK_RESPONSE_ACCEPT); });
}

}  // namespace desktop
