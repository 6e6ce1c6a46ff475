/*
 * Answers the runtime's desktop-services requests by handing them to Linux platform helpers. The
 * program's folder is found once, at construction, and kept. Each opening request looks up a
 * handler command: the default browser, the scheme's handler, or the handler for folders. It then
 * starts that command detached and reports NoHandler, Opened or NotStarted.
 */
#include "desktop_services.h"

#include <glib.h>

#include "linux/browser_command.h"
#include "linux/program_files.h"
#include "linux/spawn.h"
#include "web/web_rules.h"

namespace desktop {

namespace {

// Falls back to the current working directory when the executable's path comes back empty. Both
// GLib calls return memory the caller must free, so the folder is copied into a std::string before
// g_free.
std::string ExecutableFolder() {
  const std::string exe = linux_platform::ProgramPath();
  gchar* folder = exe.empty() ? g_get_current_dir() : g_path_get_dirname(exe.c_str());
  std::string result = folder;
  g_free(folder);
  return result;
}

}  // namespace

// App.Path: beside the executable in the build tree, <prefix>/share/velvetden once installed.
LinuxDesktopServices::LinuxDesktopServices()
    : appPath_(linux_platform::ProgramFilesFolder(ExecutableFolder(), "velvetden")) {}

std::optional<std::vector<std::string>> LinuxDesktopServices::DefaultWebBrowser() {
  return linux_platform::DefaultBrowser();
}

bool LinuxDesktopServices::StartProgram(const std::string& path, const std::string& argument) {
  return linux_platform::StartDetached({path, argument});
}

namespace {

// As the launcher does for outside links: the program alone, with the address as its one
// argument.
runtime::OpenResult OpenWith(const std::optional<std::vector<std::string>>& command,
                             const std::string& uri) {
  // Only the command's first word is started; any further words of the handler's command line are
  // dropped.
  if (!command) return runtime::OpenResult::NoHandler;
  return linux_platform::StartDetached({command->front(), uri}) ? runtime::OpenResult::Opened
                                                                : runtime::OpenResult::NotStarted;
}

}  // namespace

runtime::OpenResult LinuxDesktopServices::OpenInBrowser(const std::string& uri) {
  return OpenWith(linux_platform::DefaultBrowser(), uri);
}

runtime::OpenResult LinuxDesktopServices::OpenWithSchemeHandler(const std::string& uri) {
  return OpenWith(linux_platform::DefaultSchemeHandler(SchemeOf(uri)), uri);
}

runtime::OpenResult LinuxDesktopServices::OpenFolder(const std::string& path) {
  // A path GLib cannot turn into a file URI counts as having no handler. The URI is freed only
  // after OpenWith has used it.
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  if (uri == nullptr) return runtime::OpenResult::NoHandler;
  const runtime::OpenResult result =
      OpenWith(linux_platform::DefaultHandler("inode/directory",
                                              linux_platform::XdgLocations::FromEnvironment()),
               uri);
  g_free(uri);
  return result;
}

bool LinuxDesktopServices::OpenInternetSettings() {
  return linux_platform::OpenInternetSettings();
}

}  // namespace desktop
