/*
 * Holds what the face's parts and windows share, chiefly the served runtime, the web engine and
 * the list of live windows that Add and Remove keep. Lookups scan that list in creation order.
 */
#include "face_context.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "widgets/window.h"

namespace desktop {

// web_ takes appPath_ and attention_, which the header declares before it, so both are built by
// the time the engine is.
FaceContext::FaceContext(std::string appPath, const std::string& siteBase,
                         runtime::DesktopServices& desktop, std::uint32_t startupTime)
    : appPath_(std::move(appPath)),
      attention_(*this),
      web_(appPath_, siteBase, desktop, attention_),
      startupTime_(startupTime),
      userTime_(startupTime) {}

runtime::Runtime& FaceContext::Runtime() const {
  if (runtime_ == nullptr) throw std::logic_error("the desktop face serves no runtime yet");
  return *runtime_;
}

void FaceContext::Add(DesktopWindow& window) {
  windows_.push_back(&window);
}

void FaceContext::Remove(DesktopWindow& window) {
  windows_.erase(std::remove(windows_.begin(), windows_.end(), &window), windows_.end());
}

DesktopWindow* FaceContext::WindowOf(const runtime::Form& form) const {
  for (DesktopWindow* window : windows_) {
    if (&window->Model() == &form) return window;
  }
  return nullptr;
}

// An active window is returned at once. Otherwise the visible window with the greatest LastRaised
// wins, and on a tie the earlier-created one is kept, since only a strictly greater value replaces
// it.
GtkWindow* FaceContext::BoxOwner() const {
  DesktopWindow* best = nullptr;
  for (DesktopWindow* window : windows_) {
    GtkWidget* top = window->Toplevel();
    if (gtk_window_is_active(GTK_WINDOW(top))) return GTK_WINDOW(top);
    if (gtk_widget_get_visible(top) &&
        (best == nullptr || window->LastRaised() > best->LastRaised())) {
      best = window;
    }
  }
  return best != nullptr ? GTK_WINDOW(best->Toplevel()) : nullptr;
}

}  // namespace desktop
