// What a user can reach in a window: what lies above a control, which controls take the keyboard
// focus, and the order in which Tab visits them. Both faces follow these rules.
#pragma once

#include <vector>

#include "runtime/form.h"

namespace runtime {

// Whether a control lies wholly under something listed above it (at its own level or one of its
// containers'), or wholly outside its containers and the client area. Listed first lies on top;
// labels and pictures lie under the other controls of their container.
bool Covered(const Form& form, const Control& control);

// Whether a user can act on a control now: its window shown, the control visible with every
// container, enabled, and not covered.
bool Reachable(const Form& form, const Control& control);

// Whether a control takes the keyboard focus now: buttons, text boxes, combo boxes, web views,
// and labels and pictures that answer a click (links), when they are visible and enabled with
// every container and not covered. Timers, menus, frames and progress bars never do.
bool TakesFocus(const Form& form, const Control& control);

// The controls that take the focus now, in the order Tab visits them: by tab index, then as
// listed; controls without a tab index come last.
std::vector<Control*> TabOrder(const Form& form);

}  // namespace runtime
