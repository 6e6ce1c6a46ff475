// The client's own pages: plain HTML, no scripts, placed where the view can be seen.
#include "web/own_pages.h"

#include <algorithm>

namespace desktop {

namespace {

// g_markup_escape_text escapes &, <, >, quotes and apostrophes, so the result fits both HTML text
// and attribute values; its buffer is freed once copied.
std::string Escaped(const std::string& text) {
  gchar* escaped = g_markup_escape_text(text.c_str(), -1);
  std::string result = escaped;
  g_free(escaped);
  return result;
}

// A box in the visible part of the view, a little in from its corner; small views get small
// type, so that the link still fits. link: the last paragraph's markup.
std::string Page(const std::string& heading, const std::string& text, const std::string& link,
                 const GdkRectangle& visible) {
  // For example, a view 300 by 400 is small (width under 320): inset 2, heading 9px and text 7px,
  // and the text paragraph is left out.
  const bool small = visible.width < 320 || visible.height < 160;
  const int inset = small ? 2 : 24;
  // For example, 1000 wide gives width 952 and a box of 640; 30 wide gives 26, held at 40.
  const int width = std::max(visible.width - 2 * inset, 40);
  const int maxWidth = std::min(width, 640);
  const std::string px = "px";
  // The box is placed at the visible part's corner in the view's own pixels, so it sits where the
  // window shows it; its height is floored at 20.
  std::string css =
      "html,body{margin:0;padding:0;background:#14081c;color:#eeeeee;"
      "font-family:'DejaVu Sans','Liberation Sans',Arial,sans-serif;overflow:hidden}"
      "#message{position:absolute;left:" +
      std::to_string(visible.x + inset) + px + ";top:" + std::to_string(visible.y + inset) + px +
      ";width:" + std::to_string(maxWidth) + px +
      ";max-height:" + std::to_string(std::max(visible.height - 2 * inset, 20)) + px +
      ";overflow:hidden;word-wrap:break-word}"
      "h1{margin:0 0 " +
      std::string(small ? "2px" : "12px") + ";font-size:" + (small ? "9px" : "22px") +
      "}p{margin:0 0 " + (small ? "2px" : "10px") + ";font-size:" + (small ? "7px" : "14px") +
      "}a{color:#ffd86b}";
  // The link goes in unescaped, since it is markup that Link built from escaped parts; the heading
  // and text are escaped here.
  return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Escaped(heading) +
         "</title><style>" + css + "</style></head><body><div id=\"message\"><h1>" +
         Escaped(heading) + "</h1>" + (small ? "" : "<p>" + Escaped(text) + "</p>") + "<p>" + link +
         "</p>" + "</div></body></html>";
}

std::string Link(const std::string& address, const std::string& text) {
  return "<a id=\"reload\" href=\"" + Escaped(address) + "\">" + Escaped(text) + "</a>";
}

// Said as the page is shown: the page runs no scripts to count down.
std::string Reconnecting(const std::string& address, std::chrono::seconds nextTry) {
  // The seconds are fixed as the page is made.
  return "Reconnecting to the chat in " + std::to_string(nextTry.count()) + " seconds. " +
         Link(address, "Try now");
}

}  // namespace

// For example, a widget 800 by 600 whose parent's origin maps to (0, -100) and is 800 by 500 gives
// {0, 0, 800, 400}.
GdkRectangle VisiblePart(GtkWidget* widget) {
  GdkRectangle visible{0, 0, gtk_widget_get_allocated_width(widget),
                       gtk_widget_get_allocated_height(widget)};
  for (GtkWidget* above = gtk_widget_get_parent(widget); above != nullptr;
       above = gtk_widget_get_parent(above)) {
    int x = 0;
    int y = 0;
    // When coordinates cannot be translated, the part clipped so far is returned.
    if (!gtk_widget_translate_coordinates(above, widget, 0, 0, &x, &y)) break;
    GdkRectangle area{x, y, gtk_widget_get_allocated_width(above),
                      gtk_widget_get_allocated_height(above)};
    // No overlap with any container leaves nothing shown: an empty rectangle at 0,0.
    if (!gdk_rectangle_intersect(&visible, &area, &visible)) return {0, 0, 0, 0};
  }
  return visible;
}

std::string LoadErrorPage(const std::string& address, const std::string& reason,
                          std::chrono::seconds nextTry, const GdkRectangle& visible) {
  // The reason and address form the text paragraph, so a small view shows neither.
  return Page("The page could not be loaded", reason + " (" + address + ").",
              Reconnecting(address, nextTry), visible);
}

std::string SiteKeepsLeavingPage(const std::string& tryAgain, const GdkRectangle& visible) {
  // Only a link is given: this page says of no next try.
  return Page("The chat site keeps leaving its pages",
              "It went elsewhere again and again, so the client stopped sending it back. Choose a "
              "room from the menu, or try the chat again.",
              Link(tryAgain, "Try again"), visible);
}

std::string NotShownPage(const std::string& address, std::chrono::seconds nextTry,
                         const GdkRectangle& visible) {
  return Page("The chat could not be shown", "Its page stopped working several times in a row.",
              Reconnecting(address, nextTry), visible);
}

}  // namespace desktop
