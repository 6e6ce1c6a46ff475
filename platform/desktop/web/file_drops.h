// Files dragged from another program onto a chat view go to its page, as a browser gives them.
// This engine hands a page's drop no files (only their addresses, which it hides from the page)
// and would show a dropped file in the view instead; so a drop of files on a page of the chat
// site is the client's: it reads the files and gives them to the element under the pointer in
// the page's own drop event (DropScript).
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <utility>
#include <vector>

#include "signal_connection.h"

namespace desktop {

class FileDrops {
 public:
  // siteOrigin: "scheme://host[:port]" of the chat site; "" gives no page a file.
  explicit FileDrops(std::string siteOrigin) : siteOrigin_(std::move(siteOrigin)) {}

  // From now on, files dropped on the view go to its page; the connections join handlers.
  void Attach(WebKitWebView* view, std::vector<SignalConnection>& handlers);

 private:
  static void OnDataReceived(GtkWidget* view, GdkDragContext* drag, gint x, gint y,
                             GtkSelectionData* data, guint info, guint time, gpointer self);
  static gboolean OnDrop(GtkWidget* view, GdkDragContext* drag, gint x, gint y, guint time,
                         gpointer self);
  static void OnGiven(GObject* view, GAsyncResult* result, gpointer what);
  // Gives the files to the page at the view's point (x, y); false when the drop is refused.
  bool Give(WebKitWebView* view, const std::vector<std::string>& paths, gint x, gint y) const;

  std::string siteOrigin_;
};

}  // namespace desktop
