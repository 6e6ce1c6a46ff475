// Starting other programs: the desktop's default web browser as the classes root names it,
// programs started detached, and the handlers' command lines mapped to what this desktop has.
#include "desktop/desktop_face.h"
#include "linux/browser_command.h"
#include "linux/spawn.h"

namespace desktop {

std::optional<std::string> DesktopFace::ClassesRootDefault(const std::string& subKey) {
  if (subKey != "http\\shell\\open\\command") return std::nullopt;
  return linux_platform::DefaultBrowserCommand();
}

bool DesktopFace::StartProgram(const std::string& path, const std::string& argument) {
  return linux_platform::StartDetached({path, argument});
}

bool DesktopFace::Shell(const std::string& commandLine, int /*windowStyle*/) {
  // The one command line the program passes opens the Internet settings; this desktop's own
  // settings program stands for it. Nothing else is started from a command line.
  if (commandLine == "rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,0") {
    return linux_platform::OpenInternetSettings();
  }
  return false;
}

}  // namespace desktop
