// The display key, the meeting folder and the startup time.
#include "linux/running_copies/session.h"

#include <cstdio>
#include <cstdlib>
#include <optional>

#include "../checks.h"
#include "linux/runtime_folder.h"

namespace linux_platform {

namespace {

std::string Sanitise(std::string_view text) {
  std::string name;
  // Any character that is not a plain name character becomes '_', so the key can serve as a file
  // name.
  for (char c : text) name += IsPlainNameChar(c) ? c : '_';
  return name;
}

}  // namespace

std::string DisplayKey(std::string_view waylandDisplay, std::string_view x11Display) {
  std::string key;
  if (!waylandDisplay.empty()) {
    key = "wayland-" + Sanitise(waylandDisplay);
  } else if (!x11Display.empty()) {
    // ":0.0" and ":0" are the same display: the screen number is left out.
    std::string_view display = x11Display;
    // The screen suffix is removed only when the text after the last colon's dot is one or more
    // digits: "host:0.1" becomes "host:0", while ":0." and ":0.x" stay as they are.
    const std::size_t colon = display.rfind(':');
    if (colon != std::string_view::npos) {
      const std::size_t dot = display.find('.', colon);
      if (dot != std::string_view::npos && dot + 1 < display.size() &&
          AllDigits(display.substr(dot + 1))) {
        display = display.substr(0, dot);
      }
    }
    key = "x11-" + Sanitise(display);
  } else {
    return "none";
  }
  constexpr std::size_t kMaxKey = 64;
  // A key over 64 characters keeps its first 55 and adds "-" and 8 hex digits, 64 in all.
  if (key.size() > kMaxKey) {
    std::uint32_t hash = 2166136261u;  // FNV-1a keeps long names apart
    for (unsigned char c : key) hash = (hash ^ c) * 16777619u;
    // Nine characters and the terminating NUL.
    char suffix[10];
    std::snprintf(suffix, sizeof suffix, "-%08x", hash);
    key = key.substr(0, kMaxKey - 9) + suffix;
  }
  return key;
}

std::string DefaultCopiesFolder() {
  const std::optional<std::string> runtime = CurrentRuntimeFolder();
  // An empty folder makes CopyRegistry report that there is no runtime folder to meet in.
  if (!runtime) return "";
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  const char* x11 = std::getenv("DISPLAY");
  return *runtime + "/velvetden/" +
         DisplayKey(wayland != nullptr ? wayland : "", x11 != nullptr ? x11 : "");
}

std::uint32_t StartupTimestamp(std::string_view startupId) {
  // The time is the digits after the last "_TIME": "abc_TIME12345" gives 12345.
  const std::size_t at = startupId.rfind("_TIME");
  if (at == std::string_view::npos) return 0;
  std::string_view digits = startupId.substr(at + 5);
  // Over 10 digits cannot fit in 32 bits; this and any parse failure give 0.
  if (digits.size() > 10) return 0;
  return ParseDecimal<std::uint32_t>(digits).value_or(0);
}

}  // namespace linux_platform
