// Out-of-process helpers: starting and watching programs, X windows, and the loopback site.
#include "app_support.h"

#include <fcntl.h>
#include <glib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "desktop_support.h"

namespace desktop_test {

namespace {

// Puts the program in front of its arguments, so that it becomes the first entry of the command
// line the child gets.
std::vector<std::string> CommandLine(const std::string& program, std::vector<std::string> args) {
  args.insert(args.begin(), program);
  return args;
}

}  // namespace

// Standard error goes to the file named by errors; the environment entries are passed on unchanged
// for the child to run with.
Started::Started(const std::string& program, std::vector<std::string> args,
                 const std::string& errors, const std::vector<std::string>& environment)
    : Child(CommandLine(program, std::move(args)),
            {.err = child_process::ToFile(errors), .environment = environment}) {}

// Walks the process tree breadth-first through each thread's /proc children list, appending every
// child found so that its own children are read in turn; a process gone before its task folder is
// read is skipped.
std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found{root};
  // An index rather than an iterator, since push_back on found may reallocate while the loop runs.
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string tasks = "/proc/" + std::to_string(found[i]) + "/task";
    GDir* dir = g_dir_open(tasks.c_str(), 0, nullptr);
    if (dir == nullptr) continue;
    while (const char* task = g_dir_read_name(dir)) {
      std::ifstream children(tasks + "/" + task + "/children");
      pid_t pid = 0;
      while (children >> pid) found.push_back(pid);
    }
    g_dir_close(dir);
  }
  // The root was only the walk's starting point and is not its own descendant.
  found.erase(found.begin());
  return found;
}

bool Alive(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  // The state letter follows ") " after the command name, which may itself hold ')', so the last
  // one is taken: "42 (a) b) Z 1" has its last ')' at index 8 and 'Z' at index 10, so false. An
  // unreadable stat file also gives false.
  auto close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

std::vector<unsigned long> Windows(const std::string& className) {
  std::vector<unsigned long> windows;
  // xdotool prints one decimal window id per line; reading stops at the first token that is not a
  // number.
  std::istringstream out(Command({"xdotool", "search", "--onlyvisible", "--classname", className}));
  unsigned long id = 0;
  while (out >> id) windows.push_back(id);
  return windows;
}

std::string WindowInfo(unsigned long window) {
  return Command({"xwininfo", "-id", std::to_string(window)});
}

bool Sized(unsigned long window, int width, int height) {
  std::string info = WindowInfo(window);
  // The trailing newline keeps a width of 107 from matching the line "Width: 1073".
  return info.find("Width: " + std::to_string(width) + "\n") != std::string::npos &&
         info.find("Height: " + std::to_string(height) + "\n") != std::string::npos;
}

unsigned long WaitForChatWindow(std::chrono::milliseconds limit) {
  unsigned long found = 0;
  PumpUntil(
      [&] {
        // Each pass keeps the last matching window of the class; found stays 0 if none matched
        // before the limit.
        for (unsigned long window : Windows("velvetden")) {
          if (Sized(window, 1073, 601)) found = window;
        }
        return found != 0;
      },
      limit);
  return found;
}

long PidOf(unsigned long window) {
  std::string out = Xprop(window, "_NET_WM_PID");
  auto equals = out.find('=');
  // "_NET_WM_PID(CARDINAL) = 4242" gives 4242; output with no '=' gives 0.
  return equals == std::string::npos ? 0 : std::strtol(out.c_str() + equals + 1, nullptr, 10);
}

bool Hidden(unsigned long window) {
  return Xprop(window, "_NET_WM_STATE").find("_NET_WM_STATE_HIDDEN") != std::string::npos;
}

unsigned long Picker() {
  for (unsigned long window : Windows("velvetden")) {
    if (Sized(window, kPickerWidth, kPickerHeight)) return window;
  }
  return 0;
}

std::vector<unsigned long> Boxes(const std::string& title) {
  std::vector<unsigned long> boxes;
  std::istringstream out(
      Command({"xdotool", "search", "--onlyvisible", "--name", std::string("^") + title + "$"}));
  for (unsigned long id = 0; out >> id;) {
    const std::string type = Command({"xprop", "-id", std::to_string(id), "_NET_WM_WINDOW_TYPE"});
    if (type.find("_NET_WM_WINDOW_TYPE_DIALOG") != std::string::npos) boxes.push_back(id);
  }
  return boxes;
}

void PressOk(unsigned long box) {
  Command({"xdotool", "windowactivate", "--sync", std::to_string(box)});
  // Return is sent only when the activation really made the box the active window.
  if (ActiveWindow() == box) Command({"xdotool", "key", "--clearmodifiers", "Return"});
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string SiteBase() {
  return VELVETDEN_SITE_BASE;
}
std::string ProgramPath() {
  return VELVETDEN_EXE;
}
std::string OutputDir() {
  return OUTPUT_DIR;
}

int SitePort() {
  std::string base = SiteBase();
  auto colon = base.rfind(':');
  if (colon == std::string::npos || base.compare(0, 7, "http://") != 0) {
    throw std::runtime_error("the tests need a plain http SiteBase with a port: " + base);
  }
  return std::stoi(base.substr(colon + 1));
}

namespace {

// A request log of its own for each site the test starts, its port file not there yet.
std::string NewSiteLog() {
  // The counter and the process id together give each site of each test run a log name of its own.
  static int count = 0;
  std::string log =
      OutputDir() + "/site-" + std::to_string(getpid()) + "-" + std::to_string(++count) + ".log";
  // A port file left from an earlier run would end the constructor's wait before this server is
  // listening.
  unlink((log + ".port").c_str());
  return log;
}

// The site's command line, with a test's own options.
std::vector<std::string> SiteCommand(const std::string& log,
                                     const std::vector<std::string>& options) {
  std::vector<std::string> command = {
      SITE_SERVER, "--root", SITE_WWW,      "--port",     std::to_string(SitePort()),
      "--log",     log,      "--port-file", log + ".port"};
  command.insert(command.end(), options.begin(), options.end());
  return command;
}

}  // namespace

// The server's output is discarded and SIGTERM is its stop signal; the constructor polls every 20
// ms for the port file and throws if the server exits or 10 seconds pass first.
Site::Site(const std::vector<std::string>& options)
    : log_(NewSiteLog()),
      server_(SiteCommand(log_, options), {.out = child_process::Discarded()}, SIGTERM) {
  std::string portFile = log_ + ".port";
  gint64 end = g_get_monotonic_time() + 10 * G_TIME_SPAN_SECOND;
  while (!g_file_test(portFile.c_str(), G_FILE_TEST_EXISTS)) {
    if (!server_.Running() || g_get_monotonic_time() > end) {
      throw std::runtime_error("the loopback site did not start on " + SiteBase());
    }
    g_usleep(20000);
  }
}

std::vector<std::string> Site::Requests() const {
  std::vector<std::string> lines;
  // The whole log is read afresh on each call, so every call sees all requests up to now.
  std::istringstream in(ReadFile(log_));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

int Site::Count(const std::string& requestLine) const {
  std::vector<std::string> lines = Requests();
  // Only lines equal to the whole request line count.
  return static_cast<int>(std::count(lines.begin(), lines.end(), requestLine));
}

bool Site::WaitFor(const std::string& requestLine, std::chrono::milliseconds limit) const {
  // Rereads the log on each poll until the line is there or the limit runs out.
  return PumpUntil(
      [&] {
        for (const std::string& line : Requests()) {
          if (line == requestLine) return true;
        }
        return false;
      },
      limit);
}

}  // namespace desktop_test
