// The program's own windows in the test's process, on the desktop face: for tests that reach
// into the chat window's views (the test programs link the windows themselves).
#pragma once

#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "forms/project.h"
#include "runtime/runtime.h"

namespace desktop_test {

// Starts the program as its start routine does, with the chat view uncovered: the splash panel
// goes as when a room is chosen. The runtime lives as long as the test wants.
inline runtime::Runtime* StartWithTheChatUncovered() {
  auto* runtime = new runtime::Runtime(TheFace().Faces(), "VelvetDen");
  runtime->Start(velvetden::MakeProject().startup);
  runtime->Loaded("browser").front()->Get<runtime::Frame>("box").Visible(false);
  return runtime;
}

}  // namespace desktop_test
