// The program as the start routine sees it: its title and its startup form.
#pragma once

#include "runtime/runtime.h"

namespace velvetden {

runtime::Project MakeProject();

}  // namespace velvetden
