// What the session tells about where copies meet and about the start of this one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace linux_platform {

// $WAYLAND_DISPLAY or else $DISPLAY as a file name: "wayland-0", "x11-_0" (the screen number
// left out), "none" without a display.
std::string DisplayKey(std::string_view waylandDisplay, std::string_view x11Display);
// Where the copies of this user and display meet: <runtime folder>/velvetden/<display key>, the
// runtime folder being $XDG_RUNTIME_DIR when it serves, else the private one in the user's cache
// (see runtime_folder.h); "" when there is neither.
std::string DefaultCopiesFolder();
// The time of the user's action that started this copy, from a startup notification id such as
// "app-123-host-cmd-0_TIME4567"; 0 when it carries none.
std::uint32_t StartupTimestamp(std::string_view startupId);

}  // namespace linux_platform
