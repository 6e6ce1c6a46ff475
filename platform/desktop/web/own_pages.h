// The client's own pages, shown in a view in place of a page that could not be shown: what went
// wrong and a link that loads the address again, laid out in the part of the view that the
// window does not hide.
#pragma once

#include <gtk/gtk.h>

#include <chrono>
#include <string>

namespace desktop {

// The part of a widget that its window shows, in the widget's own pixels: the widget's area
// clipped by every container above it.
GdkRectangle VisiblePart(GtkWidget* widget);

// Each says when the view tries the address again by itself, with a link to try it now.
// A page that an address could not be loaded, with the reason the network gave.
std::string LoadErrorPage(const std::string& address, const std::string& reason,
                          std::chrono::seconds nextTry, const GdkRectangle& visible);
// A page that the view's page stopped working again and again, and is not reloaded at once.
std::string NotShownPage(const std::string& address, std::chrono::seconds nextTry,
                         const GdkRectangle& visible);
// A page that the chat site keeps leaving its pages for others, with a link that tries again.
std::string SiteKeepsLeavingPage(const std::string& tryAgain, const GdkRectangle& visible);

}  // namespace desktop
