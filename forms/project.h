// The program as the start routine sees it: its title and its startup form.
#pragma once

#include "forms/runtime.h"

namespace velvetden {

forms::Project MakeProject();

}  // namespace velvetden
