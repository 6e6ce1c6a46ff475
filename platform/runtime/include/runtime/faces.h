// What the form runtime needs from a face (the desktop's toolkit or the tests' headless stand-in),
// as a few small interfaces by concern. A face implements each of them once; the runtime holds
// them as a set of references.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/types.h"

namespace runtime {

class Form;
class MenuItem;
class Runtime;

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

// The time, and the one wake-up that serves every timer of every window.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimePoint Now() = 0;
  // When the runtime next has ticks to run, or nullopt when no timer is armed; the face then
  // calls Runtime::RunDueTicks no sooner than that.
  virtual void WakeAt(std::optional<TimePoint> due) = 0;
};

// Windows, dialogs, popup menus and the screen.
class WindowSystem {
 public:
  virtual ~WindowSystem() = default;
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
};

// The other running copies of the program for this user and display.
class RunningCopies {
 public:
  virtual ~RunningCopies() = default;
  // Whether another copy was already running; then publishes this copy's application window
  // with its class and title, so that copies started later find it.
  virtual bool Start(const std::string& appWindowClass, const std::string& title) = 0;
  // The application title changed; the application window's text follows it.
  virtual void TitleChanged(const std::string& title) = 0;
  // The application window of another running copy with exactly this class and title; 0 when
  // there is none.
  virtual std::int32_t FindWindow(const std::string& className, const std::string& title) = 0;
  // The main window that belongs to an application window found by FindWindow; 0 if none.
  virtual std::int32_t MainWindowOf(std::int32_t appWindow) = 0;
  // Asks the copy that owns a main window to restore it from minimised, or to bring it to the
  // foreground; false when no running copy owns it.
  virtual bool Restore(std::int32_t hWnd) = 0;
  virtual bool Foreground(std::int32_t hWnd) = 0;
};

// What became of an address handed to the desktop.
enum class OpenResult {
  Opened,      // a program was started with the address
  NoHandler,   // the desktop names no program for it
  NotStarted,  // the program it names could not be started
};

// What the desktop offers the program: its own folder, the default web browser, starting
// programs, opening addresses outside the program and the Internet settings.
class DesktopServices {
 public:
  virtual ~DesktopServices() = default;
  // The folder that holds the program's own files, without a trailing separator.
  virtual std::string AppPath() = 0;
  // The desktop's default web browser as an argument vector, program first, looked up afresh;
  // nullopt when the desktop names none.
  virtual std::optional<std::vector<std::string>> DefaultWebBrowser() = 0;
  // Starts a program with one argument, never through a shell, detached; false when it cannot
  // be started.
  virtual bool StartProgram(const std::string& path, const std::string& argument) = 0;
  // Opens an address in the desktop's default web browser, looked up afresh: the browser alone
  // with the address as its one argument, detached, never through a shell.
  virtual OpenResult OpenInBrowser(const std::string& uri) = 0;
  // Opens an address (mailto:, ...) with the program the desktop names for its scheme, in the
  // same way.
  virtual OpenResult OpenWithSchemeHandler(const std::string& uri) = 0;
  // Opens a local folder with the desktop's default program for folders, in the same way.
  virtual OpenResult OpenFolder(const std::string& path) = 0;
  // Opens the desktop's Internet (proxy) settings; false when there is nothing to open.
  virtual bool OpenInternetSettings() = 0;
};

// The event loop that delivers every event to the runtime.
class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // The runtime that this face serves; called once, by the runtime's constructor.
  virtual void Attach(Runtime& runtime) = 0;
  // Runs the event loop until End.
  virtual void Run() = 0;
  // Ends the program at once. The desktop face shuts the web engine down and exits the process;
  // the headless face unwinds to the test with EndProgram.
  [[noreturn]] virtual void End() = 0;
};

// One face, as the runtime holds it.
struct Faces {
  Clock& clock;
  WindowSystem& windows;
  RunningCopies& copies;
  DesktopServices& desktop;
  EventLoop& loop;
};

// The faces of an object that implements all of them.
template <class Face>
Faces FacesOf(Face& face) {
  return Faces{face, face, face, face, face};
}

}  // namespace runtime
