// The user's runtime folder ($XDG_RUNTIME_DIR): where the web engine makes its sandbox's sockets
// and instance folders, and where the running copies meet. A value that cannot serve is replaced
// by a private folder of the user's own before anything reads it.
#pragma once

#include <optional>
#include <string>

namespace linux_platform {

// Why a path cannot be this user's runtime folder: not an absolute path, missing, a symbolic link
// or anything else than a folder, another user's, writable by the group or others, or not one
// its owner (and this process) may read, write and enter. nullopt when it can.
std::optional<std::string> RuntimeFolderProblem(const std::string& path);

// The runtime folder to use in place of one that cannot serve: <cache home>/velvetden-runtime,
// created with mode 0700 when missing. Only this user may create it: the cache home must be a
// folder of this user's (or root's) that nobody else may write to, and the folder itself must
// pass RuntimeFolderProblem, so one that another user made first is refused.
struct FallbackFolder {
  std::string folder;                  // set when it serves
  std::optional<std::string> problem;  // else why not
};
FallbackFolder MakeFallbackRuntimeFolder(const std::string& cacheHome);

// What the process should use as its runtime folder, given the environment's value (nullptr:
// unset) and the cache home. `notice` is the one line to tell the user, without "velvetden: "
// and the newline: set when a value that is set is refused, or when no folder of the user's
// could be had and a fresh temporary one stands in (other running copies are then not found).
struct RuntimeFolderChoice {
  std::string folder;
  bool replaced = false;  // the environment's value must change to `folder`
  std::optional<std::string> notice;
};
RuntimeFolderChoice ChooseRuntimeFolder(const char* environmentValue, const std::string& cacheHome);

// At start-up, before the toolkit or the web engine read it: points $XDG_RUNTIME_DIR at the chosen
// folder when the one given cannot serve, and prints the notice, if any, as one line on stderr.
// Where $XDG_RUNTIME_DIR serves, it changes nothing and prints nothing. The folder in use.
std::string SettleRuntimeFolder();

// The runtime folder as the environment names it now when it serves, else the fallback (made
// when missing); nullopt when neither serves.
std::optional<std::string> CurrentRuntimeFolder();

}  // namespace linux_platform
