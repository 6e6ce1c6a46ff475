/*
 * Keeps one zoom level for all followed views. Level reads it from the settings once and caches
 * it. Set pushes a changed level to every followed view and writes it back to the settings. Follow
 * connects key, wheel and destroy handlers for each view: Ctrl with a key or the wheel steps the
 * level through zoom::In and zoom::Out, and a destroyed view's entry, with its connections, leaves
 * the map.
 */
#include "web/zoom.h"

#include "guard.h"
#include "report/report.h"
#include "web/zoom_steps.h"

namespace desktop {

namespace {

constexpr const char* kKey = "zoom";

// Ctrl and a key: the level it asks for, nullopt for any other key.
std::optional<int> LevelForKey(const GdkEventKey& event, int level) {
  // Lock keys fall outside the default mask. Shift is dropped, so Ctrl+Shift+= (plus on many
  // layouts) still counts, while Ctrl together with Alt does not.
  const auto modifiers = static_cast<GdkModifierType>(
      event.state & gtk_accelerator_get_default_mod_mask() & ~GDK_SHIFT_MASK);
  if (modifiers != GDK_CONTROL_MASK) return std::nullopt;
  switch (event.keyval) {
    case GDK_KEY_plus:
    case GDK_KEY_equal:
    case GDK_KEY_KP_Add:
      return zoom::In(level);
    case GDK_KEY_minus:
    case GDK_KEY_KP_Subtract:
      return zoom::Out(level);
    case GDK_KEY_0:
    case GDK_KEY_KP_0:
      // Ctrl+0 goes straight back to 100 % rather than one step toward it.
      return zoom::kDefault;
    default:
      return std::nullopt;
  }
}

}  // namespace

// A kept value that Parse refuses, such as "abc" or "400", leaves the default in place and is
// warned about only once, since level_ is set either way.
int PageZoom::Level() {
  if (!level_) {
    level_ = zoom::kDefault;
    if (std::optional<std::string> kept = settings_.Get(kKey)) {
      if (std::optional<int> level = zoom::Parse(*kept)) {
        level_ = *level;
      } else {
        report::Warn("the page zoom \"" + *kept + "\" in the settings " + settings_.Path() +
                     " is no level; using " + zoom::Format(zoom::kDefault) + " %");
      }
    }
  }
  return *level_;
}

void PageZoom::Set(int percent) {
  // An unchanged level is neither pushed to the views nor written to the settings again.
  if (percent == Level()) return;
  level_ = percent;
  // The engine takes a factor, so 125 % becomes 1.25.
  for (auto& [view, handlers] : views_) webkit_web_view_set_zoom_level(view, percent / 100.0);
  settings_.Set(kKey, zoom::Format(percent));
}

void PageZoom::Follow(WebKitWebView* view) {
  webkit_web_view_set_zoom_level(view, Level() / 100.0);
  // operator[] creates the view's entry; following the same view twice adds a second set of
  // handlers.
  std::vector<SignalConnection>& handlers = views_[view];
  // Before the view's own handling, which hands keys and the wheel to the page.
  handlers.emplace_back(view, "key-press-event", G_CALLBACK(OnKey), this);
  handlers.emplace_back(view, "scroll-event", G_CALLBACK(OnScroll), this);
  handlers.emplace_back(view, "destroy", G_CALLBACK(OnViewDestroyed), this);
}

void PageZoom::OnViewDestroyed(GtkWidget* view, gpointer self) {
  // Erasing the entry also drops that view's connections.
  static_cast<PageZoom*>(self)->views_.erase(WEBKIT_WEB_VIEW(view));
}

gboolean PageZoom::OnKey(GtkWidget*, GdkEventKey* event, gpointer self) {
  return Guarded("a zoom key", [&]() -> gboolean {
    auto* zoom = static_cast<PageZoom*>(self);
    std::optional<int> level = LevelForKey(*event, zoom->Level());
    // FALSE lets the key go on to the view and its page.
    if (!level) return FALSE;
    zoom->Set(*level);
    return TRUE;
  });
}

gboolean PageZoom::OnScroll(GtkWidget*, GdkEventScroll* event, gpointer self) {
  return Guarded("a zoom by the wheel", [&]() -> gboolean {
    auto* zoom = static_cast<PageZoom*>(self);
    const auto modifiers =
        static_cast<GdkModifierType>(event->state & gtk_accelerator_get_default_mod_mask());
    if (modifiers != GDK_CONTROL_MASK) {
      // Any wheel event without Ctrl alone clears the touchpad sum, so small parts do not carry
      // over from one gesture to the next.
      zoom->scrolled_ = 0;
      return FALSE;
    }
    // Up enlarges, like the plus key.
    int steps = 0;
    if (event->direction == GDK_SCROLL_UP) steps = 1;
    if (event->direction == GDK_SCROLL_DOWN) steps = -1;
    if (event->direction == GDK_SCROLL_SMOOTH) {
      // delta_y is negative upward, so subtracting it makes up positive. For example, deltas -0.4,
      // -0.4 and -0.3 sum to 1.1, which gives one step in; the sum then resets and the leftover
      // 0.1 is discarded.
      zoom->scrolled_ -= event->delta_y;
      if (zoom->scrolled_ >= 1) steps = 1;
      if (zoom->scrolled_ <= -1) steps = -1;
      if (steps != 0) zoom->scrolled_ = 0;
    }
    if (steps > 0) zoom->Set(zoom::In(zoom->Level()));
    if (steps < 0) zoom->Set(zoom::Out(zoom->Level()));
    // With Ctrl held the wheel zooms and never scrolls the page, sideways neither.
    return TRUE;
  });
}

}  // namespace desktop
