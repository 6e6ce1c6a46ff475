#include "running_copies.h"

#include "widgets/window.h"

namespace desktop {

RegistryRunningCopies::RegistryRunningCopies(FaceContext& face) : face_(face) {
  registry_.onRestore = [&face] {
    if (DesktopWindow* main = face.MainWindow()) main->Restore();
  };
  registry_.onPresent = [&face](std::uint32_t userTime) {
    if (DesktopWindow* main = face.MainWindow()) main->PresentForUserAction(userTime);
  };
}

bool RegistryRunningCopies::Start(const std::string& appWindowClass, const std::string& title) {
  return registry_.Start(appWindowClass, title);
}

void RegistryRunningCopies::TitleChanged(const std::string& title) {
  registry_.SetTitle(title);
}

std::int32_t RegistryRunningCopies::FindWindow(const std::string& className,
                                               const std::string& title) {
  // This copy's own application window is never the running copy that the search looks for: a
  // copy that went on as "unwanted instance" would otherwise find itself when a further chat
  // window applies the rule, and end.
  return registry_.FindWindow(className, title, /*includeOwn=*/false);
}

std::int32_t RegistryRunningCopies::MainWindowOf(std::int32_t appWindow) {
  return registry_.MainWindowOf(appWindow);
}

bool RegistryRunningCopies::Restore(std::int32_t hWnd) {
  return registry_.Restore(hWnd);
}

bool RegistryRunningCopies::Foreground(std::int32_t hWnd) {
  return registry_.Present(hWnd, face_.LatestUserAction());
}

}  // namespace desktop
