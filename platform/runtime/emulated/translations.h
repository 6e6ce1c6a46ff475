// What the original platform's command lines and registry keys stand for on this desktop: the
// one place where their texts are known.
#pragma once

#include <optional>
#include <string>

#include "runtime/faces.h"

namespace runtime::emulated {

// Starts what a command line asks for; false when this desktop has nothing for it.
bool StartCommandLine(DesktopServices& desktop, const std::string& commandLine, int windowStyle);

// The default value of a key under the classes root, read afresh; nullopt when this desktop
// has no such key.
std::optional<std::string> ClassesRootDefault(DesktopServices& desktop, const std::string& subKey);

}  // namespace runtime::emulated
