// The registry calls that the launcher makes, answered from the desktop's settings.
#pragma once

#include <cstdint>
#include <string>

namespace advapi32 {

using HKEY = std::int64_t;
using LONG = std::int32_t;
using DWORD = std::uint32_t;

inline constexpr HKEY HKEY_CLASSES_ROOT = 0x80000000LL;
inline constexpr DWORD KEY_READ = 0x20019;
inline constexpr LONG ERROR_SUCCESS = 0;
inline constexpr LONG ERROR_FILE_NOT_FOUND = 2;
inline constexpr LONG ERROR_INVALID_HANDLE = 6;
inline constexpr LONG ERROR_MORE_DATA = 234;
inline constexpr DWORD REG_SZ = 1;

// Opens a key; the key's values are read when it is opened.
LONG RegOpenKeyExA(HKEY hKey, const std::string& lpSubKey, DWORD ulOptions, DWORD samDesired,
                   HKEY& phkResult);
// Reads a value's bytes, its terminating zero included. With no data area (nullptr) only the
// size is reported; with one, at most lpcbData bytes are copied and lpcbData holds the count.
LONG RegQueryValueExA(HKEY hKey, const std::string& lpValueName, DWORD lpReserved, DWORD& lpType,
                      std::uint8_t* lpData, DWORD& lpcbData);
LONG RegCloseKey(HKEY hKey);

}  // namespace advapi32
