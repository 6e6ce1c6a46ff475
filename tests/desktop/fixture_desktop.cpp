// The fixture desktop: XDG folders of the test's own and recording programs.
#include "fixture_desktop.h"

#include <glib.h>
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "app_support.h"
#include "desktop_support.h"

namespace desktop_test {

using std::chrono::milliseconds;
using std::chrono::seconds;

// A failed ASSERT only returns from this function, so the caller goes on unless it checks for the
// failure. The mode is set after the text, as with 0755 for recorders.
void Write(const std::string& path, const std::string& text, int mode) {
  gchar* folder = g_path_get_dirname(path.c_str());
  g_mkdir_with_parents(folder, 0755);
  g_free(folder);
  ASSERT_TRUE(g_file_set_contents(path.c_str(), text.c_str(), -1, nullptr)) << path;
  ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
}

// Walks the tree with a stack of folders rather than recursion; keys are full paths built from
// folder, and a folder that cannot be opened is skipped.
std::map<std::string, std::string> FilesBelow(const std::string& folder) {
  std::map<std::string, std::string> files;
  std::vector<std::string> folders{folder};
  while (!folders.empty()) {
    std::string here = folders.back();
    folders.pop_back();
    GDir* dir = g_dir_open(here.c_str(), 0, nullptr);
    if (dir == nullptr) continue;
    while (const char* name = g_dir_read_name(dir)) {
      std::string path = here + "/" + name;
      if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
        folders.push_back(path);
      } else {
        files[path] = ReadFile(path);
      }
    }
    g_dir_close(dir);
  }
  return files;
}

// Each variable's value, or its absence, is saved before being overwritten, for the destructor to
// put back.
FixtureDesktop::FixtureDesktop() {
  gchar* made = g_dir_make_tmp("velvet-desktop-XXXXXX", nullptr);
  root_ = made;
  g_free(made);
  for (const char* name : {"XDG_CONFIG_HOME", "XDG_CONFIG_DIRS", "XDG_DATA_HOME", "XDG_DATA_DIRS",
                           "XDG_CURRENT_DESKTOP"}) {
    const char* value = g_getenv(name);
    saved_.push_back({name, value != nullptr ? std::optional<std::string>(value) : std::nullopt});
  }
  g_setenv("XDG_CONFIG_HOME", ConfigHome().c_str(), TRUE);
  g_setenv("XDG_CONFIG_DIRS", (root_ + "/etc").c_str(), TRUE);
  g_setenv("XDG_DATA_HOME", DataHome().c_str(), TRUE);
  g_setenv("XDG_DATA_DIRS", DataDir().c_str(), TRUE);
  g_unsetenv("XDG_CURRENT_DESKTOP");
}

// Puts every saved variable back, unsetting those that were absent, then removes the whole
// temporary tree.
FixtureDesktop::~FixtureDesktop() {
  for (const auto& [name, value] : saved_) {
    if (value) {
      g_setenv(name.c_str(), value->c_str(), TRUE);
    } else {
      g_unsetenv(name.c_str());
    }
  }
  Command({"rm", "-rf", root_});
}

void FixtureDesktop::SetDefault(const std::string& desktopId) {
  SetDefaults({{"x-scheme-handler/http", desktopId}});
}

// Rewrites the whole file each time: {{"x-scheme-handler/mailto", "mail.desktop"}} gives "[Default
// Applications]\nx-scheme-handler/mailto=mail.desktop\n".
void FixtureDesktop::SetDefaults(const std::vector<std::pair<std::string, std::string>>& handlers) {
  std::string text = "[Default Applications]\n";
  for (const auto& [type, id] : handlers) text += type + "=" + id + "\n";
  Write(ConfigHome() + "/mimeapps.list", text);
}

// folder is a data folder such as DataHome() or DataDir(); id is the file's name, ".desktop"
// included.
void FixtureDesktop::AddDesktopFile(const std::string& folder, const std::string& id,
                                    const std::string& exec) {
  Write(folder + "/applications/" + id,
        "[Desktop Entry]\nType=Application\nName=Fixture Browser\nExec=" + exec + "\n");
}

std::string FixtureDesktop::AddRecorder(const std::string& path) {
  // The script appends $0 and then each argument, one a line, so each start adds its program path
  // followed by its words.
  Write(path, "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" >> '" + Record() + "'\n", 0755);
  return path;
}

// Empty lines are dropped, and a missing record gives no words.
std::vector<std::string> FixtureDesktop::Recorded() const {
  gchar* text = nullptr;
  if (!g_file_get_contents(Record().c_str(), &text, nullptr, nullptr)) return {};
  std::vector<std::string> words;
  gchar** lines = g_strsplit(text, "\n", -1);
  for (gchar** line = lines; *line != nullptr; ++line) {
    if (**line != '\0') words.emplace_back(*line);
  }
  g_strfreev(lines);
  g_free(text);
  return words;
}

std::vector<std::string> FixtureDesktop::AwaitRecorded() const {
  // Waits up to five seconds for the first start, then 400 ms more.
  PumpUntil([&] { return !Recorded().empty(); }, seconds(5));
  // Any further start that should not come: nothing to wait for.
  Pump(milliseconds(400));
  return Recorded();
}

void FixtureDesktop::ClearRecord() const {
  // With the record gone, Recorded() gives nothing until the next start.
  g_unlink(Record().c_str());
}

}  // namespace desktop_test
