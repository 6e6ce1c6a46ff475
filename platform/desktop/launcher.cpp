// Starting other programs: the desktop's default web browser, programs started detached, and
// the desktop's own Internet settings.
#include "desktop/desktop_face.h"
#include "linux/browser_command.h"
#include "linux/spawn.h"

namespace desktop {

std::optional<std::vector<std::string>> DesktopFace::DefaultWebBrowser() {
  return linux_platform::DefaultBrowser();
}

bool DesktopFace::StartProgram(const std::string& path, const std::string& argument) {
  return linux_platform::StartDetached({path, argument});
}

bool DesktopFace::OpenInternetSettings() {
  return linux_platform::OpenInternetSettings();
}

}  // namespace desktop
