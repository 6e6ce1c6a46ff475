// The Linux layer's one folder check, list splitter and whole write.
#include "checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace linux_platform {

// Empty parts are skipped, so "a::b:" with ':' gives "a" and "b"; the loop ends once start passes
// the end, after the last part has been taken.
std::vector<std::string> SplitList(std::string_view text, char separator) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(separator, start);
    if (end == std::string_view::npos) end = text.size();
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string OctalMode(unsigned mode) {
  char text[8];
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the file
  // type, so 040755 prints as "0755"; eight bytes fit four digits and the terminator.
  std::snprintf(text, sizeof text, "%04o", mode & 07777);
  return text;
}

std::optional<std::string> CheckFolder(const std::string& path, const FolderRule& rule) {
  struct stat info {};
  // lstat reports a link as itself, so the next check rejects it; stat follows it and checks the
  // target.
  const int rc = rule.followLink ? stat(path.c_str(), &info) : lstat(path.c_str(), &info);
  if (rc != 0) return path + ": " + std::strerror(errno);
  if (S_ISLNK(info.st_mode)) return path + " is a symbolic link";
  if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
  if (info.st_uid != geteuid() && !(rule.rootMayOwn && info.st_uid == 0)) {
    return path + " belongs to another user";
  }
  if (!rule.othersMayRead && (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
    return path + " is open to other users (mode " + OctalMode(info.st_mode) + ")";
  }
  const bool sticky = (info.st_mode & S_ISVTX) != 0;
  // A /tmp-like mode 1777 passes only when stickyServes is set and othersMayRead allows its group
  // and other bits.
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0 && !(rule.stickyServes && sticky)) {
    return path + " can be changed by other users (mode " + OctalMode(info.st_mode) + ")";
  }
  return std::nullopt;
}

bool WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    // A short write leaves the rest in `data` for the next turn.
    const ssize_t n = write(fd, data.data(), data.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = 0;
      return false;
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace linux_platform
