// Always-on-top through the window system's insert-after handles.
#include "modules/OnTopBas.h"

#include "runtime/emulated/user32.h"

namespace modules {

void OnTop(const std::int32_t& hWnd, const std::int16_t& onTop) {
  constexpr std::uint32_t flags =
      user32::SWP_NOSIZE | user32::SWP_NOMOVE | user32::SWP_NOACTIVATE | user32::SWP_SHOWWINDOW;
  // The four flags add to 83, checked at compile time: size and position are kept, so the zero
  // coordinates below are ignored, and the window is shown without being activated.
  static_assert(flags == 83);
  user32::HWND insertAfter = onTop != 0 ? user32::HWND_TOPMOST : user32::HWND_NOTOPMOST;
  user32::SetWindowPos(hWnd, insertAfter, 0, 0, 0, 0, flags);
}

}  // namespace modules
