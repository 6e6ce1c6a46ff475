// The Linux layer's own checks, written once: which characters are plain in file names and
// fields, decimal numbers, separated lists, and whether a folder may hold what only this user
// should reach.
#pragma once

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace linux_platform {

constexpr bool IsAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}
constexpr bool IsAsciiAlnum(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c);
}
// Letters, digits and "._-": safe in a file name and in a field, whatever the locale.
constexpr bool IsPlainNameChar(char c) {
  return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '-';
}

constexpr bool AllDigits(std::string_view text) {
  for (char c : text) {
    if (!IsAsciiDigit(c)) return false;
  }
  return true;
}

// Digits only, no sign, no blanks, in range; nullopt otherwise.
template <class Number>
std::optional<Number> ParseDecimal(std::string_view text) {
  if (text.empty() || text.size() > 19 || !AllDigits(text)) return std::nullopt;
  Number value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The parts of a list such as $PATH (':') or a desktop file's list (';'), empty parts left out.
std::vector<std::string> SplitList(std::string_view text, char separator);

// What a folder must be to hold this user's private files, or to hold such a folder.
struct FolderRule {
  bool followLink = false;    // a symbolic link to a folder serves (a cache home on another disk)
  bool rootMayOwn = false;    // a folder of root's serves too (a parent such as /run/user)
  bool othersMayRead = true;  // false: no access at all for the group or others
  bool stickyServes = false;  // a sticky folder anyone may write to serves (a parent like /tmp)
};
// Why `path` breaks the rule: cannot be looked at, a symbolic link, not a folder, another user's,
// or open to others; nullopt when it serves.
std::optional<std::string> CheckFolder(const std::string& path, const FolderRule& rule);

// A mode as four octal digits, "0755", for messages.
std::string OctalMode(unsigned mode);

// Writes all of `data` to a descriptor, again after an interruption; false with errno set on a
// failure (0 when the descriptor took nothing).
bool WriteAll(int fd, std::string_view data);

}  // namespace linux_platform
