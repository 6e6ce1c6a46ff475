// Where the program finds its own files: beside itself in the build tree, in
// <prefix>/share/velvetden once installed in <prefix>/bin.
#include "linux/program_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "support.h"

using linux_platform::ProgramFilesFolder;
using linux_tests::TempDir;
using linux_tests::WriteFile;

namespace {

// Each layout is a folder tree, the folder the executable sits in, and the folder
// ProgramFilesFolder must report for it.
struct Layout {
  const char* what;
  std::vector<const char*> folders;  // made under the temporary folder
  std::vector<const char*> files;    // made under the temporary folder, empty
  const char* executableFolder;      // relative to the temporary folder
  const char* expected;              // relative to the temporary folder
};

// share/velvetden is chosen only when the executable's folder is named exactly bin (a trailing
// slash is fine) and share/velvetden beside it is a folder. In all other cases, including a build
// tree holding its own files, the executable's own folder is the answer.
TEST(ProgramFiles, TheInstalledLayoutAndTheBuildTree) {
  const Layout layouts[] = {
      {"installed: share/velvetden beside bin",
       {"usr/bin", "usr/share/velvetden"},
       {"usr/share/velvetden/paypal.html"},
       "usr/bin",
       "usr/share/velvetden"},
      {"installed with a trailing slash on the executable's folder",
       {"opt/den/bin", "opt/den/share/velvetden"},
       {},
       "opt/den/bin/",
       "opt/den/share/velvetden"},
      {"the build tree: files beside the executable",
       {"build/ci"},
       {"build/ci/paypal.html"},
       "build/ci",
       "build/ci"},
      {"a build tree beside an installed copy keeps its own files",
       {"proj/build", "proj/share/velvetden"},
       {"proj/build/paypal.html"},
       "proj/build",
       "proj/build"},
      {"in bin, but nothing installed: beside the executable",
       {"usr/bin", "usr/share/other"},
       {},
       "usr/bin",
       "usr/bin"},
      {"share/velvetden is a file, not a folder",
       {"usr/bin", "usr/share"},
       {"usr/share/velvetden"},
       "usr/bin",
       "usr/bin"},
      {"a folder merely ending in bin is no bin",
       {"usr/robin", "usr/share/velvetden"},
       {},
       "usr/robin",
       "usr/robin"},
      {"another program's share folder does not count",
       {"usr/bin", "usr/share/velvetdenx"},
       {},
       "usr/bin",
       "usr/bin"},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.what);
    TempDir top;
    for (const char* folder : layout.folders) std::filesystem::create_directories(top / folder);
    for (const char* file : layout.files) WriteFile(top / file, "");
    // "velvetden" is the name of the share subfolder being looked for.
    const std::string found = ProgramFilesFolder(top / layout.executableFolder, "velvetden");
    // Comparing normalized forms keeps spelling differences, such as a trailing slash or "..",
    // from failing the check.
    EXPECT_EQ(std::filesystem::path(found).lexically_normal(),
              std::filesystem::path(top / layout.expected).lexically_normal());
  }
}

}  // namespace
