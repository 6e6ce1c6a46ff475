// The program's settings file: key=value lines, read once and written whole. A reader never sees
// half a file: a write goes to a temporary file in the same folder, reaches the disk, and then
// takes the file's name.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace linux_platform {

using SettingsValues = std::map<std::string, std::string>;

// One setting a line, "key=value", blanks around either side ignored; empty lines and lines
// starting with '#' are left out; a later line wins over an earlier one of the same key. Keys are
// letters, digits and "._-". nullopt when the text is not such a file (a line without '=', a bad
// key, a NUL byte, text that is not UTF-8); *problem then says which line and why.
std::optional<SettingsValues> ParseSettings(std::string_view text, std::string* problem = nullptr);
// The text of a file that ParseSettings reads back as `values`; values are single lines.
std::string FormatSettings(const SettingsValues& values);

// The settings file of a program: $XDG_CONFIG_HOME/<program>/settings (~/.config without it);
// "" when the user has no home.
std::string SettingsPath(const std::string& program);

struct SettingsRead {
  enum class Outcome {
    kMissing,     // no file yet: the defaults, nothing to say
    kRead,        // values holds the file's settings
    kUnreadable,  // there is a file but it cannot be read; problem says why
    kCorrupt,     // it was read but is no settings file; problem says where
  };
  Outcome outcome = Outcome::kMissing;
  SettingsValues values;
  std::string problem;
};
SettingsRead ReadSettingsFile(const std::string& path);

// Writes the file whole, making its folder (for this user alone) when it is missing: to a
// temporary file beside it, synced to the disk, then renamed over it. false and *error on
// failure, and the old file is left as it was.
bool WriteSettingsFile(const std::string& path, const SettingsValues& values,
                       std::string* error = nullptr);

}  // namespace linux_platform
