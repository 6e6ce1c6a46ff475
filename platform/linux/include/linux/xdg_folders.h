// The user's folders as the desktop names them: home, settings, data and cache, and the system's
// data and settings folders. Read afresh from the environment on every call, unlike GLib's own
// getters, which keep the first answer: tests and the runtime folder's repair change them.
#pragma once

#include <string>
#include <vector>

namespace linux_platform {

// $HOME when absolute, else the user's entry in the password database; "" when neither serves.
std::string HomeFolder();
// $XDG_CONFIG_HOME, $XDG_DATA_HOME, $XDG_CACHE_HOME when absolute, else ~/.config,
// ~/.local/share, ~/.cache; "" when there is no home either.
std::string ConfigHome();
std::string DataHome();
std::string CacheHome();
// $XDG_CONFIG_DIRS and $XDG_DATA_DIRS in lookup order, relative entries left out; the defaults
// (/etc/xdg; /usr/local/share, /usr/share) when none is left.
std::vector<std::string> ConfigDirs();
std::vector<std::string> DataDirs();

}  // namespace linux_platform
