// Takes the last item (Close, in a standard system menu) out of a window's system menu.
#pragma once

#include "runtime/form.h"

namespace modules {

// The body that the window classes with a DisableX method share.
void DisableX(runtime::Form& form);

}  // namespace modules
