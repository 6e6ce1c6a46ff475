// Close-item removal: the last item by position, whatever it is; the count is not checked.
#include "modules/DisableX.h"

#include "runtime/emulated/user32.h"

namespace modules {

void DisableX(runtime::Form& form) {
  user32::HMENU menu = user32::GetSystemMenu(form.hWnd(), 0);
  int count = user32::GetMenuItemCount(menu);
  user32::RemoveMenu(menu, count - 1, user32::MF_BYPOSITION | user32::MF_DISABLED);
  user32::DrawMenuBar(form.hWnd());
}

}  // namespace modules
