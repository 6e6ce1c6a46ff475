// This process and the processes it started, and theirs, as /proc lists them: how the program
// ends without leaving any of them behind.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <vector>

namespace linux_platform {

// Every process below root, parents before their children.
std::vector<pid_t> Descendants(pid_t root);

// This process's id.
pid_t OwnProcessId();

// Ends what runs below this process: waits up to `grace` for it to end by itself (the default
// main context runs meanwhile, so that the web engine's connections can close), then asks what
// is left to end, continuing it, since a stopped process keeps a termination signal pending for
// ever and its sandbox launcher waits for it; what is still there after `more` is killed. The
// main context no longer runs once they are asked: the web engine would take their ends for
// crashes and start processes in their place, and abort when those are ended halfway started.
void EndProcessTree(std::chrono::milliseconds grace, std::chrono::milliseconds more);

// Calls `handler` from the default main context when the process is asked to end (SIGTERM,
// SIGINT, SIGHUP).
void OnEndSignals(int (*handler)(void* data), void* data);

}  // namespace linux_platform
