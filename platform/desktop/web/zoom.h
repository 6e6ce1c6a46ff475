// The chat views' page zoom: one level for every chat view of every window, changed from any of
// them with Ctrl and plus, minus or 0, or Ctrl and the wheel, and kept in the settings for the
// next start. Other views (the donation view) keep their own size.
#pragma once

#include <webkit2/webkit2.h>

#include <map>
#include <optional>
#include <vector>

#include "settings_store.h"
#include "signal_connection.h"

namespace desktop {

class PageZoom {
 public:
  explicit PageZoom(SettingsStore& settings) : settings_(settings) {}
  PageZoom(const PageZoom&) = delete;
  PageZoom& operator=(const PageZoom&) = delete;

  // A view that shows the level from now on, and whose keys and wheel change it.
  void Follow(WebKitWebView* view);
  // In percent; read from the settings when first asked.
  int Level();
  // Every following view shows the new level, and the settings keep it.
  void Set(int percent);

 private:
  static gboolean OnKey(GtkWidget* view, GdkEventKey* event, gpointer self);
  static gboolean OnScroll(GtkWidget* view, GdkEventScroll* event, gpointer self);
  static void OnViewDestroyed(GtkWidget* view, gpointer self);

  SettingsStore& settings_;
  std::optional<int> level_;
  std::map<WebKitWebView*, std::vector<SignalConnection>> views_;
  // A touchpad scrolls in small parts: they add up to a step.
  double scrolled_ = 0;
};

}  // namespace desktop
