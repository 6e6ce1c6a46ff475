// The window system's calls that the program's modules make, on top of the form runtime.
#pragma once

#include <cstdint>
#include <string>

namespace user32 {

using HWND = std::int32_t;
using HMENU = std::int32_t;
using BOOL = std::int32_t;

inline constexpr std::uint32_t MF_BYPOSITION = 0x0400;
inline constexpr std::uint32_t MF_DISABLED = 0x0002;
inline constexpr HWND HWND_TOPMOST = -1;
inline constexpr HWND HWND_NOTOPMOST = -2;
inline constexpr std::uint32_t SWP_NOSIZE = 0x0001;
inline constexpr std::uint32_t SWP_NOMOVE = 0x0002;
inline constexpr std::uint32_t SWP_NOACTIVATE = 0x0010;
inline constexpr std::uint32_t SWP_SHOWWINDOW = 0x0040;
inline constexpr std::uint32_t SWP_HIDEWINDOW = 0x0080;
inline constexpr std::uint32_t GW_HWNDPREV = 3;

// The window's own, modifiable copy of its system menu; 0 when it has none.
HMENU GetSystemMenu(HWND hWnd, BOOL bRevert);
// The number of items, or -1 for a handle that is not a menu.
int GetMenuItemCount(HMENU hMenu);
BOOL RemoveMenu(HMENU hMenu, int nPosition, std::uint32_t wFlags);
BOOL DrawMenuBar(HWND hWnd);
BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int x, int y, int cx, int cy,
                  std::uint32_t wFlags);

HWND FindWindowA(const std::string& lpClassName, const std::string& lpWindowName);
HWND GetWindow(HWND hWnd, std::uint32_t wCmd);
BOOL OpenIcon(HWND hWnd);
BOOL SetForegroundWindow(HWND hWnd);

}  // namespace user32
