// Other running copies of the program, found through the per-user registry of application
// windows that every copy publishes.
#pragma once

#include <cstdint>
#include <string>

#include "face_context.h"
#include "linux/running_copies/registry.h"
#include "runtime/faces.h"

namespace desktop {

class RegistryRunningCopies final : public runtime::RunningCopies {
 public:
  // Another copy's request to bring this one forward reaches the face's main window.
  explicit RegistryRunningCopies(FaceContext& face);

  // Publishes this copy's application window in the registry.
  bool Start(const std::string& appWindowClass, const std::string& title) override;
  void TitleChanged(const std::string& title) override;
  // Another copy's application window, never this copy's own.
  std::int32_t FindWindow(const std::string& className, const std::string& title) override;
  std::int32_t MainWindowOf(std::int32_t appWindow) override;
  bool Restore(std::int32_t hWnd) override;
  bool Foreground(std::int32_t hWnd) override;

 private:
  FaceContext& face_;
  linux_platform::CopyRegistry registry_;
};

}  // namespace desktop
