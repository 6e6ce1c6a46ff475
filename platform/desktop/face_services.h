// What the desktop face's windows share: the runtime, the program's folder, the web engine and
// the list of live windows.
#pragma once

#include <gtk/gtk.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "web/web_engine.h"
#include "widgets/pictures.h"

namespace desktop {

class DesktopWindow;

struct FaceServices {
  // desktop: the face's own services, through which the web engine reaches the desktop.
  FaceServices(std::string path, const std::string& siteBase, runtime::DesktopServices& desktop)
      : appPath(std::move(path)), web(appPath, siteBase, desktop) {}

  runtime::Runtime* runtime = nullptr;
  std::string appPath;
  WebEngine web;
  PictureCache pictures;
  std::vector<DesktopWindow*> windows;  // live windows, in the order they were created
  // The time of the user's action that started the program, from the desktop's startup
  // notification id; 0 when it handed over none.
  std::uint32_t startupTime = 0;
  // The time of the user's latest action that the program knows of: the start, then each answer
  // to a message box. A copy that hands over to another hands this on as proof of the user's
  // action, without which the window manager refuses that copy the focus.
  std::uint32_t userTime = 0;
  // Whether a window of the program has been on the screen yet.
  bool windowShown = false;

  runtime::Runtime& Runtime() const {
    if (runtime == nullptr) throw std::logic_error("the desktop face serves no runtime yet");
    return *runtime;
  }
  void Add(DesktopWindow* window) { windows.push_back(window); }
  void Remove(DesktopWindow* window) {
    windows.erase(std::remove(windows.begin(), windows.end(), window), windows.end());
  }
};

}  // namespace desktop
