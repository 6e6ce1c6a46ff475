// The right-click menus' entries, judged by KeptEntries; "Save Image As" is the client's own,
// through the save dialog of downloads.cpp.
#include "web/view_menu.h"

#include <string>
#include <vector>

#include "guard.h"
#include "web/downloads.h"
#include "web/web_policy.h"

namespace desktop {

namespace {

// The key under which CutViewMenu stores the view's ViewKind on the view object, read back by
// OnContextMenu for every menu the view shows.
constexpr const char* kKindKey = "velvetden-menu-kind";

// Separators are tested before the stock action; any action not listed becomes Other, which
// KeptEntries never keeps, so entries unknown here are removed.
MenuEntry EntryOf(WebKitContextMenuItem* item) {
  if (webkit_context_menu_item_is_separator(item)) return MenuEntry::Separator;
  switch (webkit_context_menu_item_get_stock_action(item)) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
      return MenuEntry::Copy;
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
      return MenuEntry::Paste;
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
      return MenuEntry::SelectAll;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
      return MenuEntry::CopyLinkAddress;
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
      return MenuEntry::CopyImage;
    case WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK:
      return MenuEntry::SaveImage;
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
      return MenuEntry::SpellingGuess;
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
      return MenuEntry::NoGuesses;
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
      return MenuEntry::IgnoreSpelling;
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
      return MenuEntry::LearnSpelling;
    default:
      return MenuEntry::Other;
  }
}

// What the client's "Save Image As" saves.
struct Picture {
  Downloads* downloads;
  WebKitWebView* view;  // weak: the menu goes before its view
  std::string uri;
};

WebKitContextMenuItem* SaveImageItem(Downloads& downloads, WebKitWebView* view,
                                     const std::string& uri) {
  GSimpleAction* action = g_simple_action_new("velvetden-save-image", nullptr);
  // The Picture, with its own copy of the address, belongs to this connection: the destroy notify
  // deletes it when the handler is disconnected or the action is finalized.
  g_signal_connect_data(
      action, "activate", G_CALLBACK(+[](GSimpleAction*, GVariant*, gpointer data) {
        Guarded("saving a picture", [&] {
          auto* picture = static_cast<Picture*>(data);
          picture->downloads->SaveChosen(picture->view, picture->uri);
        });
      }),
      new Picture{&downloads, view, uri},
      +[](gpointer data, GClosure*) { delete static_cast<Picture*>(data); }, GConnectFlags{});
  WebKitContextMenuItem* item =
      webkit_context_menu_item_new_from_gaction(G_ACTION(action), "Save Image _As…", nullptr);
  g_object_unref(action);
  return item;
}

gboolean OnContextMenu(WebKitWebView* view, WebKitContextMenu* menu, GdkEvent*,
                       WebKitHitTestResult* hit, gpointer data) {
  return Guarded("a view's menu", [&]() -> gboolean {
    auto& downloads = *static_cast<Downloads*>(data);
    const auto kind =
        static_cast<ViewKind>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view), kKindKey)));
    // Only the chat site's pictures are saved; another site's keeps its "Copy Image".
    const gchar* image = webkit_hit_test_result_context_is_image(hit)
                             ? webkit_hit_test_result_get_image_uri(hit)
                             : nullptr;
    // A save entry for a picture off the site is turned into Other below, so KeptEntries drops it
    // like any unknown entry, while Copy Image stays.
    const bool siteImage = image != nullptr && downloads.IsSites(image);
    std::vector<WebKitContextMenuItem*> items;
    std::vector<MenuEntry> offered;
    for (GList* each = webkit_context_menu_get_items(menu); each != nullptr; each = each->next) {
      auto* item = static_cast<WebKitContextMenuItem*>(each->data);
      MenuEntry entry = EntryOf(item);
      if (entry == MenuEntry::SaveImage && !siteImage) entry = MenuEntry::Other;
      items.push_back(item);
      offered.push_back(entry);
    }
    // One flag per item in the menu's original order; items keeps the pointers because the
    // removals and insertions below shift positions in the menu.
    const std::vector<bool> kept = KeptEntries(kind, offered);
    for (std::size_t i = 0; i < items.size(); ++i) {
      // image is set here, since a SaveImage entry survives only when siteImage holds. The index
      // is looked up afresh because earlier removals moved it: in Chat, with [Other, Copy,
      // SaveImage], Other goes first, so SaveImage sits at 1 and the client's item is inserted at
      // 1 before the engine's is removed, keeping its place.
      if (kept[i] && offered[i] == MenuEntry::SaveImage) {
        // The engine's own would save without asking where: the client's asks.
        webkit_context_menu_insert(menu, SaveImageItem(downloads, view, image),
                                   g_list_index(webkit_context_menu_get_items(menu), items[i]));
        webkit_context_menu_remove(menu, items[i]);
      } else if (!kept[i]) {
        webkit_context_menu_remove(menu, items[i]);
      }
    }
    // Nothing left: no menu at all.
    return webkit_context_menu_get_n_items(menu) == 0 ? TRUE : FALSE;
  });
}

}  // namespace

// The kind is stored before connecting, so the first menu already finds it. The Downloads must
// outlive the returned connection, since its address is the handler's data and each save item
// points to it.
SignalConnection CutViewMenu(WebKitWebView* view, ViewKind kind, Downloads& downloads) {
  g_object_set_data(G_OBJECT(view), kKindKey, GINT_TO_POINTER(static_cast<int>(kind)));
  return SignalConnection(view, "context-menu", G_CALLBACK(OnContextMenu), &downloads);
}

}  // namespace desktop
