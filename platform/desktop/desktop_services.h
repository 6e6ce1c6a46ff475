// The desktop's services on Linux: the program's folder, the default web browser, programs
// started detached, addresses opened with the desktop's programs, the Internet settings.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "runtime/faces.h"

namespace desktop {

class LinuxDesktopServices final : public runtime::DesktopServices {
 public:
  // The program's folder is found from where the executable lies.
  LinuxDesktopServices();

  std::string AppPath() override { return appPath_; }
  std::optional<std::vector<std::string>> DefaultWebBrowser() override;
  bool StartProgram(const std::string& path, const std::string& argument) override;
  runtime::OpenResult OpenInBrowser(const std::string& uri) override;
  runtime::OpenResult OpenWithSchemeHandler(const std::string& uri) override;
  runtime::OpenResult OpenFolder(const std::string& path) override;
  bool OpenInternetSettings() override;

 private:
  std::string appPath_;
};

}  // namespace desktop
