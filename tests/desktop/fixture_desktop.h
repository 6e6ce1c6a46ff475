// A desktop of the test's own: settings, desktop files and recording programs in a temporary
// folder that the XDG variables of this process point at while it lives.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace desktop_test {

// Writes a file, making its folder; the test fails when it cannot.
void Write(const std::string& path, const std::string& text, int mode = 0644);
// Every file below a folder with its contents.
std::map<std::string, std::string> FilesBelow(const std::string& folder);

class FixtureDesktop {
 public:
  FixtureDesktop();
  ~FixtureDesktop();
  FixtureDesktop(const FixtureDesktop&) = delete;
  FixtureDesktop& operator=(const FixtureDesktop&) = delete;

  std::string ConfigHome() const { return root_ + "/config"; }
  std::string DataHome() const { return root_ + "/data"; }
  std::string DataDir() const { return root_ + "/share"; }
  std::string Root() const { return root_; }

  // The default web browser: the handler of x-scheme-handler/http.
  void SetDefault(const std::string& desktopId);
  // Default handlers by type ("x-scheme-handler/mailto", desktop id).
  void SetDefaults(const std::vector<std::pair<std::string, std::string>>& handlers);
  void AddDesktopFile(const std::string& folder, const std::string& id, const std::string& exec);
  // A program that writes the words it was started with, itself first, one a line.
  std::string AddRecorder(const std::string& path);
  std::string Record() const { return root_ + "/record"; }

  // The words of every start so far.
  std::vector<std::string> Recorded() const;
  // Waits for a start and a little longer, so that a second one would show too.
  std::vector<std::string> AwaitRecorded() const;
  void ClearRecord() const;

 private:
  std::string root_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace desktop_test
