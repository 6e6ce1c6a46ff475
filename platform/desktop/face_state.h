// The desktop face's state: what its windows share, the timer source, and the registry of
// running copies.
#pragma once

#include <gtk/gtk.h>

#include "desktop/desktop_face.h"
#include "face_services.h"
#include "linux/running_copies/registry.h"
#include "widgets/window.h"

namespace desktop {

struct DesktopFace::State : FaceServices {
  using FaceServices::FaceServices;
  GSource* timers = nullptr;
  std::uint64_t wakeups = 0;
  linux_platform::CopyRegistry instances;

  DesktopWindow* WindowOf(const runtime::Form& form) const {
    for (DesktopWindow* window : windows) {
      if (&window->Model() == &form) return window;
    }
    return nullptr;
  }

  // The owner of a message box: the active window, else the one shown last.
  GtkWindow* BoxOwner() const {
    DesktopWindow* best = nullptr;
    for (DesktopWindow* window : windows) {
      GtkWidget* top = window->Toplevel();
      if (gtk_window_is_active(GTK_WINDOW(top))) return GTK_WINDOW(top);
      if (gtk_widget_get_visible(top) &&
          (best == nullptr || window->LastRaised() > best->LastRaised())) {
        best = window;
      }
    }
    return best != nullptr ? GTK_WINDOW(best->Toplevel()) : nullptr;
  }
};

}  // namespace desktop
