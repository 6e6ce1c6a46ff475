// Starting other programs from an argument vector, detached, never through a command interpreter.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linux_platform {

// Starts argv[0] (searched in PATH when it holds no slash) with the rest as its arguments, in a
// session of its own with standard input from /dev/null; the program outlives this one and is
// never left as a zombie. A file that the kernel cannot execute is not handed to a shell. On
// failure returns false and writes one line to stderr.
bool StartDetached(const std::vector<std::string>& argv);

// Starts the desktop's Internet (network proxy) settings: the first settings program in
// InternetSettingsCandidates that PATH holds. false, with one line on stderr, when none is
// installed or it cannot be started.
bool OpenInternetSettings();

// The settings programs to try, as argument vectors, those of the current desktops
// ($XDG_CURRENT_DESKTOP, e.g. "ubuntu:GNOME") first, then the others, then the network
// connection editor.
std::vector<std::vector<std::string>> InternetSettingsCandidates(std::string_view currentDesktop);

// Searches a PATH value for an executable regular file the way execvp does, except that empty
// entries (the working folder) are skipped; a name that holds a slash is taken as it is. nullopt
// when there is none.
std::optional<std::string> FindProgram(const std::string& name, std::string_view pathValue);

// Whether a path names a regular file that this process may execute.
bool IsExecutableFile(const std::string& path);

}  // namespace linux_platform
