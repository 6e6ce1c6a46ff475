// The registry calls, answered from the desktop through the translation table.
#include "runtime/emulated/advapi32.h"

#include <cstring>
#include <map>
#include <optional>

#include "runtime/runtime.h"
#include "translations.h"

namespace advapi32 {

namespace {

// An open key holds the default value as it was read at open time. RegQueryValueExA serves that
// copy until RegCloseKey, so later desktop changes are not seen through a handle that is already
// open.
struct OpenKey {
  std::optional<std::string> defaultValue;
};

// Handles map to their snapshot. A handle that is erased or was never issued is not found, and so
// reads as invalid.
std::map<HKEY, OpenKey>& OpenKeys() {
  static std::map<HKEY, OpenKey> keys;
  return keys;
}

// Handles count up from here and are not reused while the program runs: the first open gets
// 0x1000, the next 0x1001.
HKEY nextKey = 0x1000;

}  // namespace

LONG RegOpenKeyExA(HKEY hKey, const std::string& lpSubKey, DWORD /*ulOptions*/,
                   DWORD /*samDesired*/, HKEY& phkResult) {
  // Cleared first, so every failure return leaves the output handle at 0.
  phkResult = 0;
  // The desktop's settings can change at any time, unannounced.
  runtime::Runtime::Current().ReadUnobservable();
  if (hKey != HKEY_CLASSES_ROOT) return ERROR_INVALID_HANDLE;
  std::optional<std::string> value =
      runtime::emulated::ClassesRootDefault(runtime::Runtime::Current().faces().desktop, lpSubKey);
  // A subkey with no table entry and a known one the desktop cannot answer both come back as
  // nullopt, and both are reported as not found.
  if (!value) return ERROR_FILE_NOT_FOUND;
  phkResult = nextKey++;
  OpenKeys()[phkResult] = OpenKey{std::move(value)};
  return ERROR_SUCCESS;
}

LONG RegQueryValueExA(HKEY hKey, const std::string& lpValueName, DWORD /*lpReserved*/,
                      DWORD& lpType, std::uint8_t* lpData, DWORD& lpcbData) {
  auto it = OpenKeys().find(hKey);
  if (it == OpenKeys().end()) return ERROR_INVALID_HANDLE;
  // Only the unnamed default value exists, so any named value is not found.
  if (!lpValueName.empty() || !it->second.defaultValue) return ERROR_FILE_NOT_FOUND;
  const std::string& text = *it->second.defaultValue;
  const auto needed = static_cast<DWORD>(text.size() + 1);
  lpType = REG_SZ;
  if (lpData == nullptr) {
    lpcbData = needed;
    return ERROR_SUCCESS;
  }
  // On a short buffer the first lpcbData bytes are copied with no terminating zero, and the full
  // size is reported. For "abc" with lpcbData 2, "ab" is copied and lpcbData becomes 4.
  if (lpcbData < needed) {
    std::memcpy(lpData, text.data(), lpcbData);
    lpcbData = needed;
    return ERROR_MORE_DATA;
  }
  std::memcpy(lpData, text.c_str(), needed);
  lpcbData = needed;
  return ERROR_SUCCESS;
}

// erase returns how many entries it removed, so closing the same handle a second time gives
// ERROR_INVALID_HANDLE.
LONG RegCloseKey(HKEY hKey) {
  return OpenKeys().erase(hKey) == 1 ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

}  // namespace advapi32
