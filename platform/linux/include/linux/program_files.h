// Where the program's own files (its pages, pictures and icon) lie.
#pragma once

#include <string>

namespace linux_platform {

// The folder of the program's own files for an executable in executableFolder: an installed
// executable, in <prefix>/bin, has them in <prefix>/share/<name>; in the build tree, and wherever
// that folder is missing, they lie beside the executable.
std::string ProgramFilesFolder(const std::string& executableFolder, const std::string& name);

}  // namespace linux_platform
