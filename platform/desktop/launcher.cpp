// Starting other programs: the desktop's default web browser, programs started detached,
// addresses opened with the desktop's programs, and the desktop's own Internet settings.
#include "desktop/desktop_face.h"
#include "linux/browser_command.h"
#include "linux/spawn.h"
#include "web/web_rules.h"

namespace desktop {

std::optional<std::vector<std::string>> DesktopFace::DefaultWebBrowser() {
  return linux_platform::DefaultBrowser();
}

bool DesktopFace::StartProgram(const std::string& path, const std::string& argument) {
  return linux_platform::StartDetached({path, argument});
}

namespace {

// As the launcher does for outside links: the program alone, with the address as its one
// argument.
runtime::OpenResult OpenWith(const std::optional<std::vector<std::string>>& command,
                             const std::string& uri) {
  if (!command) return runtime::OpenResult::NoHandler;
  return linux_platform::StartDetached({command->front(), uri}) ? runtime::OpenResult::Opened
                                                                : runtime::OpenResult::NotStarted;
}

}  // namespace

runtime::OpenResult DesktopFace::OpenInBrowser(const std::string& uri) {
  return OpenWith(linux_platform::DefaultBrowser(), uri);
}

runtime::OpenResult DesktopFace::OpenWithSchemeHandler(const std::string& uri) {
  return OpenWith(linux_platform::DefaultSchemeHandler(SchemeOf(uri)), uri);
}

bool DesktopFace::OpenInternetSettings() {
  return linux_platform::OpenInternetSettings();
}

}  // namespace desktop
