// The tables that translate the original platform's command lines and registry keys into the
// desktop's named services.
#include "translations.h"

#include <string_view>

#include "runtime/emulated/command_text.h"

namespace runtime::emulated {

namespace {

struct KnownCommandLine {
  std::string_view commandLine;
  bool (*start)(DesktopServices& desktop);
};

// The window style is the original platform's; the desktop shows what it starts as it does.
constexpr KnownCommandLine kCommandLines[] = {
    {"rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,0",
     [](DesktopServices& desktop) { return desktop.OpenInternetSettings(); }},
};

struct KnownKey {
  std::string_view subKey;
  std::optional<std::string> (*read)(DesktopServices& desktop);
};

constexpr KnownKey kClassesRoot[] = {
    // The command that opens a web address: the desktop's default web browser.
    {"http\\shell\\open\\command",
     [](DesktopServices& desktop) -> std::optional<std::string> {
       std::optional<std::vector<std::string>> browser = desktop.DefaultWebBrowser();
       if (!browser) return std::nullopt;
       return FormatCommandText(*browser);
     }},
};

}  // namespace

bool StartCommandLine(DesktopServices& desktop, const std::string& commandLine,
                      int /*windowStyle*/) {
  for (const KnownCommandLine& known : kCommandLines) {
    if (known.commandLine == commandLine) return known.start(desktop);
  }
  return false;
}

std::optional<std::string> ClassesRootDefault(DesktopServices& desktop, const std::string& subKey) {
  for (const KnownKey& known : kClassesRoot) {
    if (known.subKey == subKey) return known.read(desktop);
  }
  return std::nullopt;
}

}  // namespace runtime::emulated
