// The program's own file, and its own files: <prefix>/share/<name> for an installed copy, else the
// executable's folder.
#include "linux/program_files.h"

#include <glib.h>

namespace linux_platform {

std::string ProgramPath() {
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  std::string path = exe != nullptr ? exe : "";
  g_free(exe);
  return path;
}

std::string ProgramFilesFolder(const std::string& executableFolder, const std::string& name) {
  std::string folder = executableFolder;
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  const std::size_t slash = folder.rfind('/');
  if (slash == std::string::npos || folder.compare(slash + 1, std::string::npos, "bin") != 0) {
    return executableFolder;
  }
  // Only a folder called bin: a build tree beside an installed copy keeps its own files.
  const std::string prefix = slash == 0 ? "" : folder.substr(0, slash);
  const std::string installed = prefix + "/share/" + name;
  return g_file_test(installed.c_str(), G_FILE_TEST_IS_DIR) ? installed : executableFolder;
}

}  // namespace linux_platform
