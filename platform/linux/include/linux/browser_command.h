// The desktop's default web browser as an argument vector, read from the XDG desktop files.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linux_platform {

// Where the desktop keeps its settings and desktop files. Every list is in lookup order, most
// important first; relative directories have been left out.
struct XdgLocations {
  std::string configHome;               // $XDG_CONFIG_HOME, else ~/.config
  std::vector<std::string> configDirs;  // $XDG_CONFIG_DIRS, else /etc/xdg
  std::string dataHome;                 // $XDG_DATA_HOME, else ~/.local/share
  std::vector<std::string> dataDirs;    // $XDG_DATA_DIRS, else /usr/local/share, /usr/share
  std::vector<std::string> desktops;    // $XDG_CURRENT_DESKTOP, lower case, e.g. "gnome"
  std::string path;                     // $PATH, for TryExec
  std::string systemFlatpakExports = "/var/lib/flatpak/exports/bin";

  // The locations the process's environment names, with the XDG defaults.
  static XdgLocations FromEnvironment();
};

// The default handler of x-scheme-handler/http as an argument vector, read afresh from the files
// on every call: its program first, then its arguments as the desktop file writes them, field
// codes (%u, %U, ...) included, the deprecated ones dropped. Entries that only wrap the browser
// (env, flatpak run) are unwrapped. nullopt when the desktop names no usable default.
// Bounded, since it runs on the window's thread: it tries at most a few dozen desktop ids, and
// gives up on an id whose dashes and folders would take more than about a thousand looks at the
// file system to resolve.
std::optional<std::vector<std::string>> DefaultBrowser();
std::optional<std::vector<std::string>> DefaultHandler(const std::string& mimeType,
                                                       const XdgLocations& where);
// The default handler of x-scheme-handler/<scheme> ("mailto", "tel", ...), the same way; the
// scheme is compared in lower case. nullopt for a text that is not a URI scheme.
std::optional<std::vector<std::string>> DefaultSchemeHandler(const std::string& scheme);
std::optional<std::vector<std::string>> DefaultSchemeHandler(const std::string& scheme,
                                                             const XdgLocations& where);

// --- The pieces, pure and separately testable.

// Splits an Exec value (already unescaped from the key file) into words: blanks separate words;
// double quotes group, with \" \` \$ \\ standing for the character; single quotes group
// literally; a backslash outside quotes takes the next character literally. nullopt for an
// unclosed quote, a trailing backslash, a zero byte or no words at all.
std::optional<std::vector<std::string>> SplitExec(std::string_view exec);

// Where the applications' exported launchers are: the user's installation and the system's.
struct FlatpakExportDirs {
  std::string user;
  std::string system;
};

// Whether an executable regular file exists at a path.
using ExistsFn = std::function<bool(const std::string& path)>;

// Removes what only wraps the browser: "env [options] NAME=value ... program args" gives
// "program args"; "flatpak run [options] app-id [args]" gives the app's exported launcher (the
// user's installation first, unless --user or --system says which), followed by the app's
// arguments without the file forwarding markers; the launcher opens an address given as its
// argument. Deprecated field codes are dropped. nullopt when the command cannot be
// started safely as an argument vector: nothing left to run, an env option that is not
// understood (-S and the like), a flatpak app that is not exported, or a command interpreter
// as the program.
std::optional<std::vector<std::string>> UnwrapLauncher(std::vector<std::string> argv,
                                                       const FlatpakExportDirs& exports,
                                                       const ExistsFn& exists);

}  // namespace linux_platform
