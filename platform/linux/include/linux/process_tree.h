// The processes a process started, and theirs, as /proc lists them.
#pragma once

#include <sys/types.h>

#include <vector>

namespace linux_platform {

// Every process below root, parents before their children.
std::vector<pid_t> Descendants(pid_t root);

}  // namespace linux_platform
