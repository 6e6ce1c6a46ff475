// The single-instance rule: a newcomer brings the running copy forward and ends.
#pragma once

namespace modules {

// Either ends the program (never returning) or returns, leaving the application title as
// "unwanted instance".
void DisableMI();

}  // namespace modules
