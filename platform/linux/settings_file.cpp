// The settings file: its text, where it lives, and reading and writing it whole.
#include "linux/settings_file.h"

#include <fcntl.h>
#include <glib.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "checks.h"
#include "linux/xdg_folders.h"

namespace linux_platform {

namespace {

// Strips spaces, tabs and carriage returns from the two ends only, so a file saved with CRLF line
// ends parses like one with LF: " key = a b\r" trims to "key = a b".
std::string_view Trim(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// An empty key is refused, and so is one with any character that IsPlainNameChar refuses.
bool PlainKey(std::string_view key) {
  if (key.empty()) return false;
  for (char c : key) {
    if (!IsPlainNameChar(c)) return false;
  }
  return true;
}

// Takes the error number as an argument because callers capture errno before close or unlink can
// change it.
std::string ErrnoText(const std::string& what, int number) {
  return what + ": " + std::strerror(number);
}

}  // namespace

// The checks on the whole text come first, so a NUL byte or invalid UTF-8 fails the text before
// any line is read; problem is written only on failure and may be null.
std::optional<SettingsValues> ParseSettings(std::string_view text, std::string* problem) {
  const auto fail = [problem](std::string why) -> std::optional<SettingsValues> {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
  };
  if (text.find('\0') != std::string_view::npos) return fail("it holds a NUL byte");
  if (!g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return fail("it is not UTF-8 text");
  }
  SettingsValues values;
  int number = 0;
  while (!text.empty()) {
    // Every line is counted, blank and comment lines too, so the number in a message is the line's
    // place in the text.
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = Trim(text.substr(0, end));
    // The last line may lack a newline: the rest of the text is then consumed and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (line.empty() || line.front() == '#') continue;
    // Only the first '=' splits, so "a = b=c" gives key "a" and value "b=c"; an empty value is
    // allowed.
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      return fail("line " + std::to_string(number) + " is not key=value");
    }
    std::string_view key = Trim(line.substr(0, equals));
    if (!PlainKey(key)) return fail("line " + std::to_string(number) + " has no valid key");
    // A repeated key keeps the value from its last line.
    values[std::string(key)] = std::string(Trim(line.substr(equals + 1)));
  }
  return values;
}

// The heading starts with '#', so ParseSettings skips it when the text is read back.
std::string FormatSettings(const SettingsValues& values) {
  std::string text = "# VelvetDen's settings, one key=value a line.\n";
  for (const auto& [key, value] : values) text += key + "=" + value + "\n";
  return text;
}

// Gives "" when no config folder is known, so callers must treat an empty path as nowhere to keep
// settings.
std::string SettingsPath(const std::string& program) {
  const std::string config = ConfigHome();
  return config.empty() ? "" : config + "/" + program + "/settings";
}

SettingsRead ReadSettingsFile(const std::string& path) {
  SettingsRead read;
  gchar* contents = nullptr;
  gsize length = 0;
  GError* error = nullptr;
  // A missing file is not an error: read comes back with its outcome left at its default and no
  // problem text, while any other failure is kUnreadable with GLib's message.
  if (!g_file_get_contents(path.c_str(), &contents, &length, &error)) {
    if (!g_error_matches(error, G_FILE_ERROR, G_FILE_ERROR_NOENT)) {
      read.outcome = SettingsRead::Outcome::kUnreadable;
      read.problem = error->message;
    }
    g_error_free(error);
    return read;
  }
  // The reason a parse fails lands in read.problem, and contents is freed whether or not parsing
  // succeeded.
  std::optional<SettingsValues> values = ParseSettings({contents, length}, &read.problem);
  g_free(contents);
  if (!values) {
    read.outcome = SettingsRead::Outcome::kCorrupt;
    return read;
  }
  read.outcome = SettingsRead::Outcome::kRead;
  read.values = std::move(*values);
  return read;
}

bool WriteSettingsFile(const std::string& path, const SettingsValues& values, std::string* error) {
  const auto fail = [error](std::string why) {
    if (error != nullptr) *error = std::move(why);
    return false;
  };
  // The folder and any missing parents are made with mode 0700.
  gchar* folder = g_path_get_dirname(path.c_str());
  const std::string parent = folder;
  g_free(folder);
  if (g_mkdir_with_parents(parent.c_str(), 0700) != 0) {
    return fail(ErrnoText("cannot make " + parent, errno));
  }
  // The temporary name sits in the same folder as path, so the final rename stays on one file
  // system and replaces the old file in one step; g_mkstemp_full fills in the XXXXXX.
  std::string temporary = path + ".XXXXXX";
  const int fd = g_mkstemp_full(temporary.data(), O_WRONLY | O_CLOEXEC, 0644);
  if (fd < 0) return fail(ErrnoText("cannot create " + temporary, errno));
  if (!WriteAll(fd, FormatSettings(values))) {
    // errno is saved before close and unlink, which may overwrite it, and the partly written
    // temporary file is removed.
    const int number = errno;
    close(fd);
    g_unlink(temporary.c_str());
    return fail(ErrnoText("cannot write " + temporary, number));
  }
  // On the disk before it takes the name: a crash leaves the old file or the new one, whole.
  int failure = fsync(fd) == 0 ? 0 : errno;
  // When both fail, the fsync error is the one reported; a close error counts only when fsync
  // succeeded.
  if (close(fd) != 0 && failure == 0) failure = errno;
  if (failure != 0) {
    g_unlink(temporary.c_str());
    return fail(ErrnoText("cannot save " + temporary, failure));
  }
  // When the rename fails, the old settings file stays as it was and the temporary file is
  // removed.
  if (g_rename(temporary.c_str(), path.c_str()) != 0) {
    const int number = errno;
    g_unlink(temporary.c_str());
    return fail(ErrnoText("cannot rename " + temporary + " to " + path, number));
  }
  return true;
}

}  // namespace linux_platform
