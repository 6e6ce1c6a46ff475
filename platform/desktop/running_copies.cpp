// Other running copies of the program, found through the per-user registry of application
// windows that every copy publishes.
#include "desktop/desktop_face.h"
#include "face_state.h"
#include "runtime/runtime.h"

namespace desktop {

bool DesktopFace::Start(const std::string& appWindowClass, const std::string& title) {
  return state_->instances.Start(appWindowClass, title);
}

void DesktopFace::TitleChanged(const std::string& title) {
  state_->instances.SetTitle(title);
}

std::int32_t DesktopFace::FindWindow(const std::string& className, const std::string& title) {
  // This copy's own application window is never the running copy that the search looks for: a
  // copy that went on as "unwanted instance" would otherwise find itself when a further chat
  // window applies the rule, and end.
  return state_->instances.FindWindow(className, title, /*includeOwn=*/false);
}

std::int32_t DesktopFace::MainWindowOf(std::int32_t appWindow) {
  return state_->instances.MainWindowOf(appWindow);
}

bool DesktopFace::Restore(std::int32_t hWnd) {
  return state_->instances.Restore(hWnd);
}

bool DesktopFace::Foreground(std::int32_t hWnd) {
  return state_->instances.Present(hWnd, state_->userTime);
}

}  // namespace desktop
