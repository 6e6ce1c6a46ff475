// A message box: modal to the window whose handler opens it, above every window of every
// running copy, answered with OK.
#pragma once

#include <string>

#include "face_context.h"

namespace desktop {

// Runs the box in a nested loop, in which timers go on ticking, until the user answers it or its
// owner goes; the answer's time becomes the user's latest action.
void RunMessageBox(FaceContext& face, const std::string& caption, const std::string& text);

}  // namespace desktop
