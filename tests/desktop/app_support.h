// Helpers for tests of the real program out-of-process: started programs, their process trees,
// X windows found by class, and the loopback site that the program's build points at.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "child_process.h"

namespace desktop_test {

// A program started by the test, its standard error in a file (the environment settings put over
// the test's); killed at the end if it still runs.
class Started : public child_process::Child {
 public:
  Started(const std::string& program, std::vector<std::string> args, const std::string& errors,
          const std::vector<std::string>& environment = {});
};

// Every process below a process.
std::vector<pid_t> Descendants(pid_t root);
// There, and not a zombie.
bool Alive(pid_t pid);

// Visible X windows whose WM_CLASS name is the class name, and the process that owns a window.
std::vector<unsigned long> Windows(const std::string& className);
std::string WindowInfo(unsigned long window);
bool Sized(unsigned long window, int width, int height);
// Waits for a visible 1073x601 window of the program (a chat window); 0 when none came.
unsigned long WaitForChatWindow(std::chrono::milliseconds limit);
// The process that shows a window (_NET_WM_PID); 0 when it does not say.
long PidOf(unsigned long window);
// Minimised (or otherwise hidden by the window manager).
bool Hidden(unsigned long window);
// The room picker's size, and the program's room picker on the screen; 0 while none is up.
constexpr int kPickerWidth = 177, kPickerHeight = 114;
unsigned long Picker();

// The title of the box a second copy shows, and the message boxes of a title on the screen
// (dialogs: a program's other windows may bear its title too).
inline const std::string kBoxTitle = "unwanted instance";
std::vector<unsigned long> Boxes(const std::string& title = kBoxTitle);
// Answers a box the way a user does: brings it forward and presses Return, only while it is the
// active window, so that the key never lands in another one. (GTK takes no key sent to a window
// directly, so the key goes through the X test extension.)
void PressOk(unsigned long box);
std::string ReadFile(const std::string& path);

// The project's loopback site on the port of the address the program was built with, logging
// every request; stopped at the end.
class Site {
 public:
  // options: more of the site's own (--home-leaves).
  explicit Site(const std::vector<std::string>& options = {});
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;
  // The request lines so far, "GET /westside/".
  std::vector<std::string> Requests() const;
  // How often a request line has been logged so far.
  int Count(const std::string& requestLine) const;
  // Waits until a request line is logged; true when it is.
  bool WaitFor(const std::string& requestLine,
               std::chrono::milliseconds limit = std::chrono::seconds(15)) const;

 private:
  std::string log_;
  child_process::Child server_;
};

// The warning of a chat window's guard.
inline const std::string kGuardWarning =
    "Another Software Program Attempted To Log Outside of Chat. Please Login Again.";

// The address the program under test was built with (scheme and host, no trailing slash), and
// its port.
std::string SiteBase();
int SitePort();
// The real program.
std::string ProgramPath();
// A folder for the test's own files.
std::string OutputDir();

}  // namespace desktop_test
