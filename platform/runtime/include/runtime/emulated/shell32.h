// Starting a program the way the launcher asks the shell to.
#pragma once

#include <cstdint>
#include <string>

namespace shell32 {

inline constexpr int SW_SHOWNORMAL = 1;

// Starts `lpFile` with `lpParameters` as its one argument, never through a command interpreter;
// returns a value above 32 when started, 2 (file not found) when not. Only "open" is known.
std::intptr_t ShellExecuteA(std::int32_t hwnd, const std::string& lpOperation,
                            const std::string& lpFile, const std::string& lpParameters,
                            const std::string& lpDirectory, int nShowCmd);

}  // namespace shell32
