// What the desktop face's parts and its windows share: the runtime they serve, the program's
// folder, the web engine, the picture cache, the live windows and the times of the user's
// actions. The parts and the windows change it only through what it offers here.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <string>
#include <vector>

#include "attention.h"
#include "runtime/runtime.h"
#include "web/web_engine.h"
#include "widgets/pictures.h"

namespace desktop {

class DesktopWindow;

class FaceContext {
 public:
  // desktop: the face's own services, through which the web engine reaches the desktop.
  // startupTime: the time of the user's action that started the program, from the desktop's
  // startup notification id; 0 when it handed over none.
  FaceContext(std::string appPath, const std::string& siteBase, runtime::DesktopServices& desktop,
              std::uint32_t startupTime);
  FaceContext(const FaceContext&) = delete;
  FaceContext& operator=(const FaceContext&) = delete;

  // The runtime, once the event loop has been attached to one.
  void Serve(runtime::Runtime& runtime) { runtime_ = &runtime; }
  runtime::Runtime* Served() const { return runtime_; }
  // Throws std::logic_error while no runtime is served.
  runtime::Runtime& Runtime() const;

  const std::string& AppPath() const { return appPath_; }
  WebEngine& Web() { return web_; }
  desktop::Attention& Attention() { return attention_; }
  PictureCache& Pictures() { return pictures_; }

  // --- the live windows, in the order they were created; the first is the main window, which
  // lives as long as the program.
  void Add(DesktopWindow& window);
  void Remove(DesktopWindow& window);
  const std::vector<DesktopWindow*>& Windows() const { return windows_; }
  DesktopWindow* MainWindow() const { return windows_.empty() ? nullptr : windows_.front(); }
  DesktopWindow* WindowOf(const runtime::Form& form) const;
  // The owner of a message box: the active window, else the one shown last; nullptr when no
  // window is on the screen.
  GtkWindow* BoxOwner() const;

  // --- the user's actions, as X server times
  // A window of the program has come on the screen.
  void WindowShown() { windowShown_ = true; }
  // The time a window that the program opens now may take the focus with: the action that
  // started the program while no window has been shown yet, else 0 (now).
  std::uint32_t StartingActionTime() const { return windowShown_ ? 0 : startupTime_; }
  // The user answered a message box at that time.
  void UserActed(std::uint32_t time) {
    if (time != 0) userTime_ = time;
  }
  // The time of the user's latest action that the program knows of: the start, then each answer
  // to a message box. A copy that hands over to another hands this on as proof of the user's
  // action, without which the window manager refuses that copy the focus.
  std::uint32_t LatestUserAction() const { return userTime_; }

 private:
  runtime::Runtime* runtime_ = nullptr;
  std::string appPath_;
  desktop::Attention attention_;  // before the web engine, whose pages call for it
  WebEngine web_;
  PictureCache pictures_;
  std::vector<DesktopWindow*> windows_;
  std::uint32_t startupTime_;
  std::uint32_t userTime_;
  bool windowShown_ = false;
};

}  // namespace desktop
