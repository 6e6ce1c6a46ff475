// The window system's calls, answered from the runtime's windows and, for windows of other
// running copies, by the face.
#include "runtime/emulated/user32.h"

#include "runtime/runtime.h"

namespace user32 {

namespace {

// A window's system menu has a handle of its own, derived from the window's.
constexpr HMENU kMenuHandleBit = 0x40000000;

// Zero is answered here without asking the runtime. Null means the handle names no form of this
// runtime.
runtime::Form* LocalWindow(HWND hWnd) {
  if (hWnd == 0) return nullptr;
  return runtime::Runtime::Current().FormByHandle(hWnd);
}

runtime::Form* MenuOwner(HMENU hMenu) {
  // A menu handle is its window's handle with this bit set, as GetSystemMenu builds it, and
  // clearing the bit recovers the window. Without the bit the handle is refused.
  if ((hMenu & kMenuHandleBit) == 0) return nullptr;
  return LocalWindow(hMenu & ~kMenuHandleBit);
}

}  // namespace

HMENU GetSystemMenu(HWND hWnd, BOOL bRevert) {
  runtime::Runtime::Current().Acted();
  runtime::Form* form = LocalWindow(hWnd);
  // A form loaded without a control box has no system menu and gets 0, the same as an unknown
  // window.
  if (form == nullptr || !form->SysMenu().exists) return 0;
  // Revert puts back the standard items, including a removed Close, and returns 0 rather than a
  // handle. The face is told so that its frame follows.
  if (bRevert != 0) {
    form->SysMenu() = runtime::SystemMenu::Standard();
    if (form->Peer() != nullptr) form->Peer()->SystemMenuChanged();
    return 0;
  }
  return hWnd | kMenuHandleBit;
}

int GetMenuItemCount(HMENU hMenu) {
  runtime::Runtime::Current().ReadUnobservable();
  runtime::Form* form = MenuOwner(hMenu);
  if (form == nullptr) return -1;
  return static_cast<int>(form->SysMenu().items.size());
}

BOOL RemoveMenu(HMENU hMenu, int nPosition, std::uint32_t wFlags) {
  runtime::Runtime::Current().Acted();
  runtime::Form* form = MenuOwner(hMenu);
  // Only removal by position is handled; a request by command fails with 0.
  if (form == nullptr || (wFlags & MF_BYPOSITION) == 0) return 0;
  auto& items = form->SysMenu().items;
  // Positions are zero-based: in the standard menu the separator is at 5 and Close at 6.
  if (nPosition < 0 || nPosition >= static_cast<int>(items.size())) return 0;
  items.erase(items.begin() + nPosition);
  // Without its Close item the window refuses to close from now on; the frame shows it once
  // DrawMenuBar redraws it.
  return 1;
}

BOOL DrawMenuBar(HWND hWnd) {
  runtime::Runtime::Current().Acted();
  runtime::Form* form = LocalWindow(hWnd);
  if (form == nullptr || form->Peer() == nullptr) return 0;
  form->Peer()->SystemMenuChanged();
  return 1;
}

BOOL SetWindowPos(HWND hWnd, HWND hWndInsertAfter, int /*x*/, int /*y*/, int /*cx*/, int /*cy*/,
                  std::uint32_t wFlags) {
  runtime::Runtime::Current().Acted();
  runtime::Form* form = LocalWindow(hWnd);
  // The position and size arguments are ignored; only the z-order, show and hide flags act.
  if (form == nullptr || form->Peer() == nullptr) return 0;
  bool show = (wFlags & SWP_SHOWWINDOW) != 0;
  bool withoutActivating = (wFlags & SWP_NOACTIVATE) != 0;
  if (hWndInsertAfter == HWND_TOPMOST || hWndInsertAfter == HWND_NOTOPMOST) {
    // The shown state is marked before the face is told. SetTopmost's second argument is true only
    // for a show without activation; a show with activation goes through Show afterwards.
    if (show) form->MarkShown(true);
    form->Peer()->SetTopmost(hWndInsertAfter == HWND_TOPMOST, show && withoutActivating);
    if (show && !withoutActivating) form->Peer()->Show();
  } else if (show) {
    form->MarkShown(true);
    form->Peer()->Show();
  }
  // Hide is checked after the show branch, so a call that carries both flags ends hidden.
  if ((wFlags & SWP_HIDEWINDOW) != 0) form->Hide();
  return 1;
}

HWND FindWindowA(const std::string& lpClassName, const std::string& lpWindowName) {
  runtime::Runtime::Current().ReadUnobservable();
  // Only windows of other running copies are searched, through the face; this runtime's own forms
  // are not.
  return runtime::Runtime::Current().faces().copies.FindWindow(lpClassName, lpWindowName);
}

HWND GetWindow(HWND hWnd, std::uint32_t wCmd) {
  runtime::Runtime::Current().ReadUnobservable();
  // Only GW_HWNDPREV is answered, with the main window of the copy that owns hWnd. Every other
  // command gives 0.
  if (hWnd == 0 || wCmd != GW_HWNDPREV) return 0;
  return runtime::Runtime::Current().faces().copies.MainWindowOf(hWnd);
}

BOOL OpenIcon(HWND hWnd) {
  runtime::Runtime::Current().Acted();
  if (hWnd == 0) return 0;
  // A local form with a face window is handled here. Any other handle goes to the other copies,
  // whose answer becomes the result.
  if (runtime::Form* form = LocalWindow(hWnd); form != nullptr && form->Peer() != nullptr) {
    form->Peer()->Restore();
    return 1;
  }
  return runtime::Runtime::Current().faces().copies.Restore(hWnd) ? 1 : 0;
}

BOOL SetForegroundWindow(HWND hWnd) {
  runtime::Runtime::Current().Acted();
  if (hWnd == 0) return 0;
  if (runtime::Form* form = LocalWindow(hWnd); form != nullptr && form->Peer() != nullptr) {
    form->Peer()->Present();
    return 1;
  }
  return runtime::Runtime::Current().faces().copies.Foreground(hWnd) ? 1 : 0;
}

}  // namespace user32
