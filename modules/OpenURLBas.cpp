// Opens an address with the default web browser that the registry names.
#include "modules/OpenURLBas.h"

#include <cstdint>
#include <vector>

#include "runtime/emulated/advapi32.h"
#include "runtime/emulated/shell32.h"

namespace modules {

namespace {

// The default value of the browser's command key, or "" when it cannot be read.
std::string ReadBrowserCommand() {
  using namespace advapi32;
  HKEY key = 0;
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, "http\\shell\\open\\command", 0, KEY_READ, key) !=
      ERROR_SUCCESS) {
    return {};
  }
  std::string text;
  DWORD type = 0;
  DWORD size = 0;  // the byte count, terminating zero included
  if (RegQueryValueExA(key, "", 0, type, nullptr, size) == ERROR_SUCCESS && size > 0) {
    std::vector<std::uint8_t> data(size);
    DWORD copied = size;
    if (RegQueryValueExA(key, "", 0, type, data.data(), copied) == ERROR_SUCCESS) {
      text.assign(data.begin(), data.begin() + (size - 1));
      // A zero inside the value ends the text, as it would end any C string made of it.
      if (auto zero = text.find('\0'); zero != std::string::npos) text.resize(zero);
    }
  }
  RegCloseKey(key);
  return text;
}

}  // namespace

std::optional<std::string> CutExecutablePath(const std::string& commandText) {
  if (commandText.empty()) return std::nullopt;
  if (commandText.front() == '"') {
    // The path ends at the quote that closes the opening one; arguments may be quoted too.
    const std::size_t close = commandText.find('"', 1);
    if (close == std::string::npos || close == 1) return std::nullopt;
    return commandText.substr(1, close - 1);
  }
  const std::size_t space = commandText.find(' ');
  if (space == 0) return std::nullopt;
  return commandText.substr(0, space);
}

void OpenURL(std::string& url) {
  const std::string command = ReadBrowserCommand();
  const std::optional<std::string> path = CutExecutablePath(command);
  if (!path) return;
  // A browser that cannot be started leaves nothing to do: the result is not looked at.
  shell32::ShellExecuteA(0, "open", *path, url, "", shell32::SW_SHOWNORMAL);
}

}  // namespace modules
