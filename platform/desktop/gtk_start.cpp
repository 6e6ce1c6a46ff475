#include "gtk_start.h"

#include <gtk/gtk.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

#include "linux/program_files.h"
#include "linux/running_copies/session.h"
#include "linux/runtime_folder.h"

namespace desktop {

std::uint32_t StartGtk() {
  // The web engine's sandbox needs a runtime folder it can make its sockets in, and GLib reads
  // the variable once: a value that cannot serve is replaced before anything reads it.
  linux_platform::SettleRuntimeFolder();
  // The window class that the window manager and X tools know the program by.
  if (g_get_prgname() == nullptr) {
    const std::string exe = linux_platform::ProgramPath();
    if (!exe.empty()) {
      gchar* name = g_path_get_basename(exe.c_str());
      g_set_prgname(name);
      g_free(name);
    }
  }
  // GTK takes the desktop's startup notification id out of the environment as it starts.
  const char* startupId = std::getenv("DESKTOP_STARTUP_ID");
  std::uint32_t startupTime =
      linux_platform::StartupTimestamp(startupId != nullptr ? startupId : "");
  // Keep-above, focus-less showing and the window manager's hints are X11's.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    throw std::runtime_error("cannot open the X display; is DISPLAY set?");
  }
  return startupTime;
}

}  // namespace desktop
