// A window's popup menu, from the runtime's menu items.
#pragma once

#include "face_context.h"
#include "runtime/controls.h"
#include "runtime/form.h"

namespace desktop {

// Shows the menu at the pointer, or at the focused control when the keyboard asked for it, and
// runs a nested loop until an item is chosen or the menu is dismissed. The chosen item, or
// nullptr.
runtime::MenuItem* RunPopupMenu(FaceContext& face, runtime::Form& form, runtime::MenuItem& menu);

}  // namespace desktop
