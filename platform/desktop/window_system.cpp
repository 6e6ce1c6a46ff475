/*
 * Puts the runtime's window system on GTK by handing each call on with the shared face: a
 * DesktopWindow for each loaded form, message boxes and popup menus run by their own modules, and
 * the screen's size in twips.
 */
#include "window_system.h"

#include <gtk/gtk.h>

#include "message_box.h"
#include "popup_menu.h"
#include "widgets/metrics.h"
#include "widgets/window.h"

namespace desktop {

std::unique_ptr<runtime::WindowPeer> GtkWindowSystem::CreateWindow(runtime::Form& form) {
  return std::make_unique<DesktopWindow>(face_, form);
}

void GtkWindowSystem::MessageBox(const std::string& caption, const std::string& text) {
  RunMessageBox(face_, caption, text);
}

runtime::MenuItem* GtkWindowSystem::PopupMenu(runtime::Form& form, runtime::MenuItem& menu) {
  return RunPopupMenu(face_, form, menu);
}

// Uses the primary monitor, else the first one; with no monitor at all the size keeps
// ScreenMetrics' defaults. The size is the full geometry, converted at kTwipsPerPixel: 1920 pixels
// become 1920 × kTwipsPerPixel twips.
runtime::ScreenMetrics GtkWindowSystem::Screen() {
  runtime::ScreenMetrics metrics;
  metrics.twipsPerPixelX = metrics.twipsPerPixelY = static_cast<float>(kTwipsPerPixel);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor != nullptr) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    metrics.widthTwips = static_cast<float>(area.width * kTwipsPerPixel);
    metrics.heightTwips = static_cast<float>(area.height * kTwipsPerPixel);
  }
  return metrics;
}

}  // namespace desktop
