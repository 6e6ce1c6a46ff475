// The interface between the form runtime and a face: the desktop's toolkit or the tests'
// headless stand-in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "runtime/types.h"

namespace runtime {

class Form;
class MenuItem;

// A face's top-level window for one loaded form, with the widgets of all its controls.
class WindowPeer {
 public:
  virtual ~WindowPeer() = default;
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual void CaptionChanged() = 0;
  // The system menu changed: without a Close item there is no close button and the window
  // manager's close request is refused.
  virtual void SystemMenuChanged() = 0;
  // Keep-above on or off; when showWithoutActivating, the window is shown without taking the
  // focus.
  virtual void SetTopmost(bool topmost, bool showWithoutActivating) = 0;
  // Restore from minimised and bring to the foreground, activated.
  virtual void Restore() = 0;
  virtual void Present() = 0;
};

// The screen's size in twips (pixels times twips per pixel) and its twips per pixel.
struct ScreenMetrics {
  float widthTwips = 1024 * 15.0f;
  float heightTwips = 768 * 15.0f;
  float twipsPerPixelX = 15.0f;
  float twipsPerPixelY = 15.0f;
};

class Runtime;

class Face {
 public:
  virtual ~Face() = default;

  // The runtime that this face serves; called once, by the runtime's constructor.
  virtual void Attach(Runtime& runtime) = 0;

  virtual TimePoint Now() = 0;
  // The earliest due time of any timer changed; nullopt: no timer is armed.
  virtual void NextDueChanged(std::optional<TimePoint> due) = 0;

  // Creates the window and the widgets of every control of a form that is being loaded; the
  // window stays hidden.
  virtual std::unique_ptr<WindowPeer> CreateWindow(Form& form) = 0;

  // A modal box with one OK button; returns once the user has closed it. Timers may tick while
  // it is open.
  virtual void MessageBox(const std::string& caption, const std::string& text) = 0;

  // Pops up the items of a menu at the mouse pointer; returns the chosen item, or nullptr when
  // the menu was dismissed.
  virtual MenuItem* PopupMenu(Form& form, MenuItem& menu) = 0;

  virtual ScreenMetrics Screen() = 0;
  // The folder that holds the executable, without a trailing separator.
  virtual std::string AppPath() = 0;
  // Whether another copy of the program is already running for this user and display.
  virtual bool PrevInstance() = 0;
  // The application title changed; the face republishes the application window's text.
  virtual void AppTitleChanged(const std::string& title) = 0;

  // Application windows of running copies of the program (this one included), as the window
  // system's search finds them: 0 when there is none.
  virtual std::int32_t FindWindow(const std::string& className, const std::string& title) = 0;
  // The main window that belongs to an application window found by FindWindow; 0 if none.
  virtual std::int32_t MainWindowOf(std::int32_t appWindow) = 0;
  // Restores (OpenIcon) or brings forward (SetForegroundWindow) a window of another copy.
  virtual bool RestoreRemote(std::int32_t hWnd) = 0;
  virtual bool ForegroundRemote(std::int32_t hWnd) = 0;

  // The default value of a key under the registry's classes root, read afresh; nullopt when the
  // key cannot be opened. "http\\shell\\open\\command" is the desktop's default web browser as a
  // command text: its program first (double-quoted when it holds a space), then its arguments.
  virtual std::optional<std::string> ClassesRootDefault(const std::string& subKey) = 0;
  // Starts a program with the address as its one argument, never through a shell, detached;
  // false when it cannot be started.
  virtual bool StartProgram(const std::string& path, const std::string& argument) = 0;
  // Starts what a command line of the original platform asks for; false when nothing could be
  // started.
  virtual bool Shell(const std::string& commandLine, int windowStyle) = 0;

  // Ends the program at once. The desktop face shuts the web engine down and exits the process;
  // the headless face unwinds to the test with EndProgram.
  [[noreturn]] virtual void End() = 0;
  // Runs the event loop until End.
  virtual void Run() = 0;
};

}  // namespace runtime
