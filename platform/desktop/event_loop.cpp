#include "event_loop.h"

#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "guard.h"
#include "linux/process_tree.h"
#include "widgets/window.h"

namespace desktop {

namespace {

gboolean OnEndSignal(gpointer data) {
  return Guarded("a termination signal", [&]() -> gboolean {
    auto* face = static_cast<FaceContext*>(data);
    if (face->Served() != nullptr) face->Served()->End();
    std::exit(0);
  });
}

}  // namespace

void GtkEventLoop::Run() {
  linux_platform::OnEndSignals(OnEndSignal, &face_);
  gtk_main();
}

void GtkEventLoop::End() {
  // The engine's processes end when their connection closes: wait a little for them, so that
  // none outlives the program, and end any that does not go.
  std::vector<DesktopWindow*> windows = face_.Windows();
  for (DesktopWindow* window : windows) window->Destroy();
  face_.Web().Shutdown();
  linux_platform::EndProcessTree(std::chrono::milliseconds(1500), std::chrono::milliseconds(500));
  std::fflush(nullptr);
  std::exit(0);
}

}  // namespace desktop
