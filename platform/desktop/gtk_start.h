// GTK's start on the X display, for this program.
#pragma once

#include <cstdint>

namespace desktop {

// Settles the runtime folder the web engine's sandbox needs, names the program after its
// executable for the window manager, and opens the X display. Returns the X server time of the
// user's action that started the program, from the desktop's startup notification id (0 when it
// handed over none). Throws std::runtime_error when there is no display.
std::uint32_t StartGtk();

}  // namespace desktop
