// Helpers for tests of web views: clicks at a point of a view, and the engine's processes.
// (Nothing here runs scripts in a page: the script engine that would read their results in this
// process is built without the sanitizers and trips them.)
#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

namespace desktop_test {

// A real click (through the X server) at a point of a view, in the view's own pixels.
void ClickInView(GtkWidget* view, int x, int y);
// The web engine's processes of a kind below a process, by the name the kernel knows them by:
// "WebKitWebProces" (the web processes), "WebKitNetworkPr" (the network process).
std::vector<pid_t> EngineProcesses(pid_t root, const std::string& name);

}  // namespace desktop_test
