// compare_bench: the client side by side with two references on the same loopback page, in one X
// session, and one Markdown table of what each costs.
//
//   compare_bench [--rounds N] [--span S] [--settle S] [--reactions N] [--out FILE]
//
// bench/compare.sh builds it and runs it in a throw-away X session (tests/desktop/xsession.sh),
// which tells it the X server's and the window manager's process ids. It serves the demo site on
// the port the client was built with and runs, interleaved, --rounds times (default 5, the order
// turning each round):
//   client  the real program (velvetden); the room picker's "Westside Chat" is clicked once the
//           picker is up; the second window is the side panel's "Clone" (Command1), taken to
//           Westside from its own popup menu, all with xdotool as a user would;
//   surf    the Debian package's browser on the room page; the second window is a second surf;
//   viewer  minimal_viewer on the room page; the second window is the one SIGUSR2 opens.
// For each it takes, after the page has loaded and --settle seconds (default 10) have passed, an
// idle span of --span seconds (default 60), once with one window and once with two:
//   - CPU time of the program's process and every process below it (its web processes, sandbox
//     launchers and bus proxies), and the same plus the CPU time of the X server and the window
//     manager over the span: the threads' run time (/proc/PID/task/TID/schedstat), or utime +
//     stime (/proc/PID/stat) where that is more, as when threads ended within the span;
//   - the main thread's voluntary + involuntary context switches (/proc/PID/task/PID/status);
//   - memory unique to the tree (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup) and
//     the number of processes, at the end of the span;
// and from its start to its first window: mapped (MapNotify) and first drawn into (the DAMAGE
// extension reports the first rendering into the window), watched from before the start.
// The client alone is then run in-process once (idle_bench): the guard's reaction and the
// allocations of steady wake-ups. Medians over the rounds, with min–max, and the client's median
// over each reference's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "options.h"
#include "proc.h"

namespace {

using Clock = std::chrono::steady_clock;
using bench::Entries;
using bench::FieldSum;
using bench::MainThreadSwitches;
using bench::Slurp;
using bench::Tree;
using std::chrono::milliseconds;
using std::chrono::seconds;

struct Options {
  int rounds = 5;
  int span = 60;
  int settle = 10;
  int reactions = 40;
  std::string out;
};

Options Parse(int argc, char** argv) {
  const bench::CommandLine line(
      "compare_bench", "[--rounds N] [--span S] [--settle S] [--reactions N] [--out FILE]");
  Options options;
  line.Parse(argc, argv, [&](const std::string& name, const std::string& value) {
    if (name == "--rounds") {
      options.rounds = std::max(1, line.Number(value));
    } else if (name == "--span") {
      options.span = std::max(1, line.Number(value));
    } else if (name == "--settle") {
      options.settle = line.Number(value);
    } else if (name == "--reactions") {
      options.reactions = line.Number(value);
    } else if (name == "--out") {
      options.out = value;
    } else {
      return false;
    }
    return true;
  });
  return options;
}

void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  std::fprintf(stderr, "compare_bench: ");
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fprintf(stderr, "\n");
}

void Sleep(milliseconds span) {
  std::this_thread::sleep_for(span);
}

double MillisSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

bool WaitFor(const std::function<bool()>& done, milliseconds limit) {
  Clock::time_point end = Clock::now() + limit;
  while (!done()) {
    if (Clock::now() > end) return false;
    Sleep(milliseconds(50));
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Programs

// A command as execvp takes it.
struct Argv {
  explicit Argv(std::vector<std::string> command) : args(std::move(command)) {
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
  }
  Argv(const Argv&) = delete;  // the pointers lead into this copy's strings
  Argv& operator=(const Argv&) = delete;
  std::vector<std::string> args;
  std::vector<char*> pointers;
};

pid_t Spawn(const std::vector<std::string>& command, const std::string& errors) {
  Argv argv(command);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(errors.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvp(argv.pointers[0], argv.pointers.data());
    _exit(127);
  }
  return pid;
}

// Runs a command to its end; its standard output.
std::string Run(const std::vector<std::string>& command) {
  int pipes[2];
  if (pipe(pipes) != 0) return {};
  Argv argv(command);
  pid_t pid = fork();
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(pipes[1], 1);
    dup2(null, 2);
    close(pipes[0]);
    execvp(argv.pointers[0], argv.pointers.data());
    _exit(127);
  }
  close(pipes[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  close(pipes[0]);
  waitpid(pid, nullptr, 0);
  return out;
}

void Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  Run(args);
}

// ---------------------------------------------------------------------------------------------
// /proc

struct Stat {
  std::string name;
  char state = '?';
  long long cpu = -1;  // clock ticks
};

Stat StatOf(pid_t pid) {
  Stat stat;
  std::string text = Slurp("/proc/" + std::to_string(pid) + "/stat");
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return stat;
  stat.name = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> field;
  for (std::string f; fields >> f;) field.push_back(f);
  if (field.size() < 13) return stat;
  stat.state = field[0][0];
  stat.cpu = std::stoll(field[11]) + std::stoll(field[12]);  // utime, stime
  return stat;
}

bool Alive(pid_t pid) {
  Stat stat = StatOf(pid);
  return stat.cpu >= 0 && stat.state != 'Z';
}

// Memory unique to a process, in KiB.
long long UssKiB(pid_t pid) {
  return FieldSum("/proc/" + std::to_string(pid) + "/smaps_rollup",
                  {"Private_Clean:", "Private_Dirty:"});
}

double ClockTicks() {
  return static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A process's CPU time two ways: utime + stime in clock ticks (10 ms steps, but it keeps the time
// of threads that have ended) and the sum of its live threads' run time in nanoseconds
// (/proc/PID/task/TID/schedstat).
struct CpuTime {
  long long ticks = 0;
  long long nanos = 0;
};

CpuTime CpuOf(pid_t pid) {
  CpuTime time;
  time.ticks = std::max(0LL, StatOf(pid).cpu);
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const std::string& task : Entries(tasks)) {
    std::istringstream schedstat(Slurp(tasks + "/" + task + "/schedstat"));
    long long run = 0;
    if (schedstat >> run) time.nanos += run;
  }
  return time;
}

// Seconds of CPU between two readings: the finer count, unless threads that ended took more.
double CpuSeconds(const CpuTime& before, const CpuTime& after) {
  double byTicks = static_cast<double>(after.ticks - before.ticks) / ClockTicks();
  double byNanos = static_cast<double>(after.nanos - before.nanos) / 1e9;
  return std::max({0.0, byNanos, byTicks - 1.0 / ClockTicks()});
}

std::string LoadAverage() {
  std::istringstream text(Slurp("/proc/loadavg"));
  std::string a, b, c;
  text >> a >> b >> c;
  return a + " " + b + " " + c;
}

// ---------------------------------------------------------------------------------------------
// X: windows of a process, and when its first window is mapped and drawn.

class X {
 public:
  X() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
    int error = 0;
    if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    clientListAtom_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
  }
  ~X() { XCloseDisplay(display_); }
  X(const X&) = delete;
  X& operator=(const X&) = delete;

  struct Window {
    ::Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
  };

  long PidOf(::Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      if (type == XA_CARDINAL && format == 32 && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
      }
      XFree(data);
    }
    return pid;
  }

  // The viewable top-level windows of a process that the window manager manages, client areas
  // on the screen.
  std::vector<Window> WindowsOf(pid_t pid) {
    std::vector<Window> found;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window root = DefaultRootWindow(display_);
    if (XGetWindowProperty(display_, root, clientListAtom_, 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr) {
      return found;
    }
    std::vector<::Window> clients(reinterpret_cast<::Window*>(data),
                                  reinterpret_cast<::Window*>(data) + count);
    XFree(data);
    for (::Window client : clients) {
      if (PidOf(client) != pid) continue;
      XWindowAttributes attributes;
      if (!XGetWindowAttributes(display_, client, &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      Window window{client, 0, 0, attributes.width, attributes.height};
      ::Window child = 0;
      XTranslateCoordinates(display_, client, root, 0, 0, &window.x, &window.y, &child);
      found.push_back(window);
    }
    return found;
  }

  std::vector<Window> WindowsOf(pid_t pid, int width, int height) {
    std::vector<Window> found;
    for (const Window& w : WindowsOf(pid)) {
      if (w.width == width && w.height == height) found.push_back(w);
    }
    return found;
  }

  struct Start {
    pid_t pid = -1;
    double mappedMs = -1;
    double drawnMs = -1;
  };

  // Starts a program, then waits for its first top-level window to be mapped and drawn into.
  Start StartWatched(const std::vector<std::string>& command, const std::string& errors,
                     milliseconds limit) {
    ::Window root = DefaultRootWindow(display_);
    XSelectInput(display_, root, SubstructureNotifyMask);
    XSync(display_, True);  // and drops the events queued so far
    struct Candidate {
      Damage damage = 0;
      bool mapped = false;
    };
    std::map<::Window, Candidate> candidates;
    Start start;
    Clock::time_point begun = Clock::now();
    start.pid = Spawn(command, errors);
    Clock::time_point end = begun + limit;
    auto ours = [&](::Window w) { return PidOf(w) == start.pid; };
    auto markMapped = [&](Candidate& c) {
      c.mapped = true;
      if (start.mappedMs < 0) start.mappedMs = MillisSince(begun);
    };
    while (start.drawnMs < 0 && Clock::now() < end) {
      if (XPending(display_) == 0) {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, 20);
        continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        ::Window w = event.xcreatewindow.window;
        XSelectInput(display_, w, StructureNotifyMask);
        Candidate& c = candidates[w];
        c.damage = XDamageCreate(display_, w, XDamageReportNonEmpty);
        // Mapped before we were listening: it counts from now.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, w, &attributes) && attributes.map_state != IsUnmapped &&
            ours(w)) {
          markMapped(c);
        }
      } else if (event.type == MapNotify) {
        auto it = candidates.find(event.xmap.window);
        if (it != candidates.end() && !it->second.mapped && ours(it->first)) {
          markMapped(it->second);
        }
      } else if (event.type == damageEvent_ + XDamageNotify) {
        auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        auto it = candidates.find(damage->drawable);
        if (it != candidates.end()) {
          XDamageSubtract(display_, damage->damage, None, None);
          if (it->second.mapped) start.drawnMs = MillisSince(begun);
        }
      }
    }
    XSelectInput(display_, root, NoEventMask);
    for (auto& [w, c] : candidates) {
      XSelectInput(display_, w, NoEventMask);
      XDamageDestroy(display_, c.damage);
    }
    XSync(display_, True);  // and drops the events queued so far
    return start;
  }

 private:
  Display* display_ = nullptr;
  int damageEvent_ = 0;
  Atom pidAtom_ = None;
  Atom clientListAtom_ = None;
};

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

// ---------------------------------------------------------------------------------------------
// The loopback site, logging every request.

class Site {
 public:
  explicit Site(const std::string& folder) {
    const std::string base = SITE_BASE;
    auto colon = base.rfind(':');
    if (base.rfind("http://", 0) != 0 || colon == std::string::npos || colon < 7) {
      throw std::runtime_error("the client was built for " + base +
                               "; the benchmark needs a plain http loopback address with a port");
    }
    log_ = folder + "/site.log";
    std::string portFile = folder + "/site.port";
    pid_ = Spawn({SITE_SERVER, "--root", SITE_WWW, "--port", base.substr(colon + 1), "--log", log_,
                  "--port-file", portFile},
                 "/dev/null");
    if (!WaitFor([&] { return access(portFile.c_str(), F_OK) == 0 || !Alive(pid_); },
                 seconds(10)) ||
        !Alive(pid_)) {
      throw std::runtime_error("the loopback site did not start on " + base + " (port busy?)");
    }
  }
  ~Site() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  int Count(const std::string& requestLine) const {
    std::istringstream in(Slurp(log_));
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line == requestLine ? 1 : 0;
    return count;
  }
  bool WaitForMore(const std::string& requestLine, int than, milliseconds limit) const {
    return WaitFor([&] { return Count(requestLine) > than; }, limit);
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

const char* const kRoomRequest = "GET /westside/";

std::string RoomAddress() {
  return std::string(SITE_BASE) + "/westside/";
}

// ---------------------------------------------------------------------------------------------
// The three subjects.

struct Context {
  X& x;
  const Site& site;
  std::string folder;
};

class Subject {
 public:
  explicit Subject(Context& context) : c_(context) {}
  virtual ~Subject() = default;
  virtual const char* Name() const = 0;
  // Starts the program and waits for its first window.
  X::Start Start() {
    int before = c_.site.Count(kRoomRequest);
    X::Start start = c_.x.StartWatched(Command(), Errors(), seconds(30));
    roots_ = {start.pid};
    if (start.drawnMs < 0) throw std::runtime_error(std::string(Name()) + ": no window shown");
    OpenRoom(before);
    return start;
  }
  // A second window, on the room too.
  virtual void SecondWindow() = 0;
  const std::vector<pid_t>& Roots() const { return roots_; }
  void Stop() {
    std::vector<pid_t> all = Tree(roots_);
    for (pid_t root : roots_) kill(root, SIGTERM);
    WaitFor(
        [&] {
          for (pid_t root : roots_) waitpid(root, nullptr, WNOHANG);
          return std::none_of(all.begin(), all.end(), Alive);
        },
        seconds(10));
    for (pid_t pid : all) {
      if (Alive(pid)) kill(pid, SIGKILL);
    }
    for (pid_t root : roots_) waitpid(root, nullptr, 0);
    roots_.clear();
  }

 protected:
  virtual std::vector<std::string> Command() const = 0;
  virtual void OpenRoom(int before) = 0;
  std::string Errors() const { return c_.folder + "/" + Name() + ".log"; }
  void NeedRoom(int before, const char* what) {
    if (!c_.site.WaitForMore(kRoomRequest, before, seconds(20))) {
      throw std::runtime_error(std::string(Name()) + ": " + what + " did not load the room");
    }
  }

  Context& c_;
  std::vector<pid_t> roots_;
};

class Client : public Subject {
 public:
  using Subject::Subject;
  const char* Name() const override { return "client"; }

  void SecondWindow() override {
    pid_t pid = roots_.front();
    std::vector<X::Window> mains = c_.x.WindowsOf(pid, kChatWidth, kChatHeight);
    if (mains.size() != 1) throw std::runtime_error("client: not one chat window");
    X::Window main = mains.front();
    int before = c_.site.Count(kRoomRequest);
    Clock::time_point clicked = Clock::now();
    // "Clone", in the side panel's "Menu" frame.
    Click(main.x + 984, main.y + 52, 1);
    X::Window clone;
    if (!WaitFor(
            [&] {
              for (const X::Window& w : c_.x.WindowsOf(pid, kChatWidth, kChatHeight)) {
                if (w.id != main.id) clone = w;
              }
              return clone.id != 0;
            },
            seconds(10))) {
      throw std::runtime_error("client: Clone opened no second chat window");
    }
    Sleep(milliseconds(800));
    // Its splash panel's popup menu: VelvetDen, Dual Login, Gameroom, Westside Chat, ...
    Xdotool({"windowactivate", "--sync", std::to_string(clone.id)});
    Click(clone.x + 300, clone.y + 420, 3);
    Sleep(milliseconds(400));
    Xdotool({"key", "--delay", "80", "Down", "Down", "Down", "Down", "Return"});
    NeedRoom(before, "the second window");
    // The room picker that the second window's loading sequence brings up goes again six
    // seconds after the click.
    std::this_thread::sleep_until(clicked + seconds(7));
    if (!c_.x.WindowsOf(pid, kPickerWidth, kPickerHeight).empty()) {
      throw std::runtime_error("client: the room picker stays up");
    }
    SayOtherWindows();
  }

 protected:
  static constexpr int kChatWidth = 1073, kChatHeight = 601;
  static constexpr int kPickerWidth = 177, kPickerHeight = 114;
  // The picker's list lies below a 21-pixel edit field and ends at pixel 92.
  static constexpr int kListBottom = 92;

  std::vector<std::string> Command() const override { return {VELVETDEN_EXE}; }

  static void Click(int x, int y, int button) {
    Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
    Xdotool({"click", std::to_string(button)});
  }

  void OpenRoom(int before) override {
    pid_t pid = roots_.front();
    X::Window picker;
    if (!WaitFor(
            [&] {
              auto found = c_.x.WindowsOf(pid, kPickerWidth, kPickerHeight);
              if (!found.empty()) picker = found.front();
              return picker.id != 0;
            },
            seconds(20))) {
      throw std::runtime_error("client: no room picker");
    }
    Sleep(milliseconds(300));
    // "Westside Chat" is the list's last entry: scroll to the end, then click it.
    Xdotool({"mousemove", "--sync", std::to_string(picker.x + 60), std::to_string(picker.y + 60)});
    for (int i = 0; i < 4; ++i) Xdotool({"click", "5"});
    Sleep(milliseconds(300));
    Click(picker.x + 60, picker.y + kListBottom - 10, 1);
    NeedRoom(before, "the room picker");
    if (!WaitFor([&] { return c_.x.WindowsOf(pid, kPickerWidth, kPickerHeight).empty(); },
                 seconds(5))) {
      throw std::runtime_error("client: the room picker stays up");
    }
    // Out of the way of the page: no hover effects during the span.
    Xdotool({"mousemove", "--sync", "2", "2"});
    SayOtherWindows();
  }

  // Windows of the program besides its chat windows (a message box) would change what is
  // measured: they are named in the log.
  void SayOtherWindows() {
    for (const X::Window& w : c_.x.WindowsOf(roots_.front())) {
      if (w.width != kChatWidth || w.height != kChatHeight) {
        Say("  client: a window of %dx%d is up besides the chat windows", w.width, w.height);
      }
    }
  }
};

class Surf : public Subject {
 public:
  using Subject::Subject;
  const char* Name() const override { return "surf"; }
  void SecondWindow() override {
    int before = c_.site.Count(kRoomRequest);
    roots_.push_back(Spawn(Command(), Errors()));
    NeedRoom(before, "the second surf");
  }

 protected:
  std::vector<std::string> Command() const override { return {"surf", RoomAddress()}; }
  void OpenRoom(int before) override { NeedRoom(before, "surf"); }
};

class Viewer : public Subject {
 public:
  using Subject::Subject;
  const char* Name() const override { return "viewer"; }
  void SecondWindow() override {
    int before = c_.site.Count(kRoomRequest);
    kill(roots_.front(), SIGUSR2);
    NeedRoom(before, "the viewer's second window");
  }

 protected:
  std::vector<std::string> Command() const override { return {MINIMAL_VIEWER, RoomAddress()}; }
  void OpenRoom(int before) override { NeedRoom(before, "the viewer"); }
};

// ---------------------------------------------------------------------------------------------
// Measuring a span.

struct SessionPids {
  pid_t xserver = -1;
  pid_t wm = -1;
};

struct SpanResult {
  double treeCpu = 0;     // % of one core
  double withXAndWm = 0;  // % of one core
  double xCpu = 0;        // % of one core, the X server alone
  double wmCpu = 0;       // % of one core, the window manager alone
  double wakeups = 0;     // per second, the main threads
  double ussMiB = 0;
  int processes = 0;
  std::map<std::string, double> cpuByKind;  // % of one core
  std::map<std::string, double> ussByKind;  // MiB
  std::map<std::string, int> countByKind;
};

SpanResult MeasureSpan(const std::vector<pid_t>& roots, const SessionPids& session, int span) {
  std::map<pid_t, CpuTime> cpuBefore;
  for (pid_t pid : Tree(roots)) cpuBefore[pid] = CpuOf(pid);
  CpuTime xBefore = CpuOf(session.xserver);
  CpuTime wmBefore = CpuOf(session.wm);
  long long switchesBefore = 0;
  for (pid_t root : roots) switchesBefore += MainThreadSwitches(root);
  Clock::time_point start = Clock::now();

  Sleep(seconds(span));

  SpanResult result;
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  auto percent = [&](double cpuSeconds) { return 100.0 * cpuSeconds / elapsed; };
  long long switches = 0;
  for (pid_t root : roots) switches += MainThreadSwitches(root);
  result.wakeups = static_cast<double>(switches - switchesBefore) / elapsed;
  double treeSeconds = 0;
  long long ussKiB = 0;
  for (pid_t pid : Tree(roots)) {
    Stat stat = StatOf(pid);
    if (stat.cpu < 0) continue;
    auto it = cpuBefore.find(pid);
    double cpu = CpuSeconds(it != cpuBefore.end() ? it->second : CpuTime{}, CpuOf(pid));
    long long uss = UssKiB(pid);
    treeSeconds += cpu;
    ussKiB += uss;
    ++result.processes;
    const std::string& kind = stat.name;
    result.cpuByKind[kind] += percent(cpu);
    result.ussByKind[kind] += static_cast<double>(uss) / 1024.0;
    ++result.countByKind[kind];
  }
  result.treeCpu = percent(treeSeconds);
  result.xCpu = percent(CpuSeconds(xBefore, CpuOf(session.xserver)));
  result.wmCpu = percent(CpuSeconds(wmBefore, CpuOf(session.wm)));
  result.withXAndWm = result.treeCpu + result.xCpu + result.wmCpu;
  result.ussMiB = static_cast<double>(ussKiB) / 1024.0;
  return result;
}

// ---------------------------------------------------------------------------------------------
// Results and the table.

struct Series {
  std::vector<double> values;
  double Median() const { return bench::Median(values); }
  double Min() const { return *std::min_element(values.begin(), values.end()); }
  double Max() const { return *std::max_element(values.begin(), values.end()); }
};

// subject -> measure -> values over the rounds
using Results = std::map<std::string, std::map<std::string, Series>>;
const char* const kSubjects[] = {"client", "surf", "viewer"};

struct Row {
  const char* key;
  const char* label;
  int decimals;
};

const Row kRows[] = {
    {"cpu1", "idle CPU, process tree, 1 window (% of a core)", 3},
    {"cpux1", "idle CPU, tree + Xvfb + openbox, 1 window (% of a core)", 3},
    {"wake1", "main-thread wake-ups/s, 1 window", 2},
    {"uss1", "USS of the tree, 1 window (MiB)", 1},
    {"procs1", "processes, 1 window", 0},
    {"cpu2", "idle CPU, process tree, 2 windows (% of a core)", 3},
    {"cpux2", "idle CPU, tree + Xvfb + openbox, 2 windows (% of a core)", 3},
    {"wake2", "main-thread wake-ups/s, 2 windows", 2},
    {"uss2", "USS of the tree, 2 windows (MiB)", 1},
    {"procs2", "processes, 2 windows", 0},
    {"ussAdded", "USS added by the 2nd window (MiB)", 1},
    {"procsAdded", "processes added by the 2nd window", 0},
    {"mapped", "start → first window mapped (ms)", 0},
    {"drawn", "start → first window drawn (ms)", 0},
    {"guard", "guard: address change → \"NOT OK\" (ms)", 2},
    {"news", "operator new calls per steady timer wake-up (main thread)", 2},
    {"timerWakeups", "timer-source wake-ups/s, 1 window (in-process)", 2},
};

std::string Format(double value, int decimals) {
  if (std::isnan(value)) return "–";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::string Cell(const Series& series, int decimals) {
  if (series.values.empty()) return "–";
  std::string cell = Format(series.Median(), decimals);
  if (series.values.size() > 1) {
    cell += " (" + Format(series.Min(), decimals) + "–" + Format(series.Max(), decimals) + ")";
  }
  return cell;
}

std::string Ratio(const Series& a, const Series& b) {
  if (a.values.empty() || b.values.empty() || b.Median() == 0) return "–";
  return Format(a.Median() / b.Median(), 2);
}

std::string Table(Results& results) {
  std::string table =
      "| measure | client | surf | viewer | client÷surf | client÷viewer |\n"
      "|---|---|---|---|---|---|\n";
  for (const Row& row : kRows) {
    Series& client = results["client"][row.key];
    Series& surf = results["surf"][row.key];
    Series& viewer = results["viewer"][row.key];
    table += std::string("| ") + row.label + " | " + Cell(client, row.decimals) + " | " +
             Cell(surf, row.decimals) + " | " + Cell(viewer, row.decimals) + " | " +
             Ratio(client, surf) + " | " + Ratio(client, viewer) + " |\n";
  }
  return table;
}

// The breakdown by process name: median CPU, USS and count over the rounds.
std::string Breakdown(std::map<std::string, std::map<std::string, Series>>& kinds) {
  std::string text =
      "| subject, windows: process | CPU (% of a core) | USS (MiB) | count |\n|---|---|---|---|\n";
  for (auto& [key, series] : kinds) {
    text += "| " + key + " | " + Format(series["cpu"].Median(), 3) + " | " +
            Format(series["uss"].Median(), 1) + " | " + Format(series["count"].Median(), 0) +
            " |\n";
  }
  return text;
}

std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  for (std::string item; in >> item;) {
    auto eq = item.find('=');
    if (eq != std::string::npos) fields[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return fields;
}

pid_t PidFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || std::atoi(value) <= 0) {
    Say("%s is not set: run me through bench/compare.sh (tests/desktop/xsession.sh)", name);
    std::exit(2);
  }
  return std::atoi(value);
}

std::string Today() {
  std::time_t now = std::time(nullptr);
  char text[64];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return text;
}

int Main(const Options& options) {
  SessionPids session{PidFromEnvironment("XSESSION_XVFB_PID"),
                      PidFromEnvironment("XSESSION_WM_PID")};
  char folderTemplate[] = "/tmp/compare_bench.XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) throw std::runtime_error("no temporary folder");
  std::string folder = folderTemplate;
  XSetErrorHandler(IgnoreXErrors);
  X x;
  Site site(folder);
  Context context{x, site, folder};
  std::vector<std::unique_ptr<Subject>> subjects;
  subjects.push_back(std::make_unique<Client>(context));
  subjects.push_back(std::make_unique<Surf>(context));
  subjects.push_back(std::make_unique<Viewer>(context));

  std::string loadBefore = LoadAverage();
  Say("load average before: %s; logs in %s", loadBefore.c_str(), folder.c_str());
  // Once each, unmeasured: the programs' files in the page cache, the profiles created.
  for (auto& subject : subjects) {
    Say("warming up %s", subject->Name());
    subject->Start();
    Sleep(seconds(2));
    subject->Stop();
  }

  Results results;
  std::map<std::string, std::map<std::string, Series>> kinds;
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      Subject& subject = *subjects[(i + round) % subjects.size()];
      std::map<std::string, Series>& r = results[subject.Name()];
      Say("round %d/%d: %s (load %s)", round + 1, options.rounds, subject.Name(),
          LoadAverage().c_str());
      try {
        X::Start start = subject.Start();
        Sleep(seconds(options.settle));
        SpanResult one = MeasureSpan(subject.Roots(), session, options.span);
        subject.SecondWindow();
        Sleep(seconds(options.settle));
        SpanResult two = MeasureSpan(subject.Roots(), session, options.span);
        subject.Stop();
        r["mapped"].values.push_back(start.mappedMs);
        r["drawn"].values.push_back(start.drawnMs);
        r["cpu1"].values.push_back(one.treeCpu);
        r["cpux1"].values.push_back(one.withXAndWm);
        r["wake1"].values.push_back(one.wakeups);
        r["uss1"].values.push_back(one.ussMiB);
        r["procs1"].values.push_back(one.processes);
        r["cpu2"].values.push_back(two.treeCpu);
        r["cpux2"].values.push_back(two.withXAndWm);
        r["wake2"].values.push_back(two.wakeups);
        r["uss2"].values.push_back(two.ussMiB);
        r["procs2"].values.push_back(two.processes);
        r["ussAdded"].values.push_back(two.ussMiB - one.ussMiB);
        r["procsAdded"].values.push_back(two.processes - one.processes);
        for (auto [windows, span] : {std::pair{1, &one}, std::pair{2, &two}}) {
          std::string prefix = std::string(subject.Name()) + ", " + std::to_string(windows) + ": ";
          kinds[prefix + "Xvfb"]["cpu"].values.push_back(span->xCpu);
          kinds[prefix + "openbox"]["cpu"].values.push_back(span->wmCpu);
          for (auto& [kind, cpu] : span->cpuByKind) {
            kinds[prefix + kind]["cpu"].values.push_back(cpu);
            kinds[prefix + kind]["uss"].values.push_back(span->ussByKind[kind]);
            kinds[prefix + kind]["count"].values.push_back(span->countByKind[kind]);
          }
        }
        Say("  %s: start %.0f/%.0f ms; 1 window: tree %.2f%%, +X+wm %.2f%%, %.2f wake-ups/s, "
            "%.1f MiB, %d processes; 2 windows: tree %.2f%%, +X+wm %.2f%%, %.2f wake-ups/s, "
            "%.1f MiB, %d processes",
            subject.Name(), start.mappedMs, start.drawnMs, one.treeCpu, one.withXAndWm, one.wakeups,
            one.ussMiB, one.processes, two.treeCpu, two.withXAndWm, two.wakeups, two.ussMiB,
            two.processes);
      } catch (const std::exception& error) {
        Say("  %s: %s; this run is left out", subject.Name(), error.what());
        subject.Stop();
      }
    }
  }

  // The client in-process: the guard and the allocations of steady wake-ups.
  Say("the client in-process: %d s idle, %d guard reactions", options.span, options.reactions);
  std::string out =
      Run({IDLE_BENCH, "--seconds", std::to_string(options.span), "--settle",
           std::to_string(options.settle), "--reactions", std::to_string(options.reactions)});
  auto at = out.find("result ");
  std::string inProcess;
  if (at == std::string::npos) {
    Say("idle_bench gave no result");
  } else {
    inProcess = out.substr(at, out.find('\n', at) - at);
    Say("%s", inProcess.c_str());
    auto fields = Fields(inProcess);
    results["client"]["guard"].values.push_back(std::atof(fields["guard_median_ms"].c_str()));
    results["client"]["news"].values.push_back(std::atof(fields["news_per_timer_wakeup"].c_str()));
    results["client"]["timerWakeups"].values.push_back(
        std::atof(fields["timer_wakeups_per_s"].c_str()));
  }
  std::string loadAfter = LoadAverage();

  std::string report = "Measured " + Today() + ", " + std::to_string(options.rounds) +
                       " rounds interleaved, idle spans of " + std::to_string(options.span) +
                       " s after " + std::to_string(options.settle) + " s of settling, " +
                       std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
                       " cores; load average before " + loadBefore + ", after " + loadAfter +
                       ". Medians, (min–max) over the rounds.\n\n" + Table(results);
  if (!inProcess.empty()) report += "\nIn-process (client): `" + inProcess + "`\n";
  std::string details = "\nBy process (medians):\n\n" + Breakdown(kinds);
  std::printf("%s%s", report.c_str(), details.c_str());
  std::fflush(stdout);
  if (!options.out.empty()) {
    std::ofstream file(options.out);
    file << report << details;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  try {
    return Main(options);
  } catch (const std::exception& error) {
    Say("%s", error.what());
    return 1;
  }
}
