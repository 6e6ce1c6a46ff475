// The program's own file, and where its own files (its pages, pictures and icon) lie.
#pragma once

#include <string>

namespace linux_platform {

// The running program's own file as the kernel knows it (/proc/self/exe); "" when it cannot be
// read.
std::string ProgramPath();

// The folder of the program's own files for an executable in executableFolder: an installed
// executable, in <prefix>/bin, has them in <prefix>/share/<name>; in the build tree, and wherever
// that folder is missing, they lie beside the executable.
std::string ProgramFilesFolder(const std::string& executableFolder, const std::string& name);

}  // namespace linux_platform
