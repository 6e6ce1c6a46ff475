// Puts a window into the always-on-top band, or takes it out.
#pragma once

#include <cstdint>

namespace modules {

// onTop is the runtime's boolean: -1 true, 0 false. The window is neither moved, resized nor
// activated, and is shown if it was hidden.
void OnTop(const std::int32_t& hWnd, const std::int16_t& onTop);

}  // namespace modules
