// The user's and the system's folders, from the environment with the desktop's defaults.
#include "linux/xdg_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "checks.h"

namespace linux_platform {

namespace {

// A null pointer, as getenv gives for an unset variable, counts as not absolute.
bool IsAbsolute(const char* path) {
  return path != nullptr && path[0] == '/';
}

// The variable when it names an absolute folder, else `fallback` under the home folder.
std::string UserFolder(const char* variable, const char* fallback) {
  // A relative value is ignored: XDG_CONFIG_HOME="conf" with HOME "/home/u" gives
  // "/home/u/.config". The result is "" when no home folder is known.
  if (const char* value = std::getenv(variable); IsAbsolute(value)) return value;
  const std::string home = HomeFolder();
  return home.empty() ? "" : home + fallback;
}

// Relative entries are dropped one by one; fallback is used only when none remains, which includes
// an unset or empty variable.
std::vector<std::string> SystemFolders(const char* variable, std::vector<std::string> fallback) {
  std::vector<std::string> folders;
  const char* value = std::getenv(variable);
  for (std::string& folder : SplitList(value != nullptr ? value : "", ':')) {
    if (IsAbsolute(folder.c_str())) folders.push_back(std::move(folder));
  }
  return folders.empty() ? fallback : folders;
}

}  // namespace

std::string HomeFolder() {
  // HOME wins when it is absolute; otherwise the password entry of the effective user is used, and
  // "" comes back when neither gives an absolute path.
  if (const char* value = std::getenv("HOME"); IsAbsolute(value)) return value;
  if (const passwd* entry = getpwuid(geteuid()); entry != nullptr && IsAbsolute(entry->pw_dir)) {
    return entry->pw_dir;
  }
  return "";
}

std::string ConfigHome() {
  return UserFolder("XDG_CONFIG_HOME", "/.config");
}

std::string DataHome() {
  return UserFolder("XDG_DATA_HOME", "/.local/share");
}

std::string CacheHome() {
  return UserFolder("XDG_CACHE_HOME", "/.cache");
}

std::vector<std::string> ConfigDirs() {
  return SystemFolders("XDG_CONFIG_DIRS", {"/etc/xdg"});
}

std::vector<std::string> DataDirs() {
  return SystemFolders("XDG_DATA_DIRS", {"/usr/local/share", "/usr/share"});
}

}  // namespace linux_platform
