// The entry point: answers --help and --version without a display; otherwise opens the desktop
// and hands the project to the start routine.
#include <cstdio>
#include <exception>
#include <string_view>

#include "desktop/desktop_face.h"
#include "desktop/journal_reports.h"
#include "forms/config.h"
#include "forms/project.h"
#include "report/report.h"
#include "runtime/runtime.h"

namespace {

constexpr const char* kHelp =
    "Usage: velvetden [--help | --version]\n"
    "The VelvetDen chat client: the community's chat pages in a window of their own.\n"
    "\n"
    "  -h, --help     show this help and exit\n"
    "      --version  show the version and the chat site, and exit\n"
    "\n"
    "It needs an X display (DISPLAY). Cookies and cache are kept in $XDG_DATA_HOME/velvetden\n"
    "and $XDG_CACHE_HOME/velvetden.\n";

enum class Request { Run, Help, Version };

}  // namespace

int main(int argc, char** argv) {
  Request request = Request::Run;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--help" || arg == "-h") {
      request = Request::Help;
    } else if (arg == "--version") {
      if (request == Request::Run) request = Request::Version;
    } else {
      std::fprintf(stderr, "velvetden: %s '%s' (velvetden --help lists the options)\n",
                   arg.starts_with('-') ? "unknown option" : "unexpected argument", argv[i]);
      return 2;
    }
  }
  if (request == Request::Help) {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (request == Request::Version) {
    std::printf("velvetden %s\nchat site %s\n", VELVETDEN_VERSION, velvetden::SiteBase().c_str());
    return 0;
  }
  // From here on the program reports to the journal too; the command line's answers above are
  // the command's output, not reports.
  desktop::SendReportsToJournal();
  try {
    desktop::DesktopFace face({.siteBase = velvetden::SiteBase()});
    runtime::ThunRTMain(face.Faces(), velvetden::MakeProject());
  } catch (const std::exception& error) {
    report::Error(error.what());
    return 1;
  }
}
