// Detached starts by double fork and execv, with errors of exec reported back through a pipe.
#include "linux/spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checks.h"
#include "report/report.h"

extern char** environ;

namespace linux_platform {

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

void Complain(const std::string& program, const std::string& why) {
  report::Warn("cannot start " + program + ": " + why);
}

// Reads the whole of a small pipe message, retrying interrupted reads.
ssize_t ReadFully(int fd, void* buffer, std::size_t size) {
  std::size_t got = 0;
  while (got < size) {
    ssize_t n = read(fd, static_cast<char*>(buffer) + got, size - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<ssize_t>(got);
}

// Runs in the grandchild between fork and exec: only async-signal-safe calls from here on.
[[noreturn]] void ExecChild(const char* path, char* const* argv, int devNull, int reportFd) {
  if (dup2(devNull, STDIN_FILENO) < 0) {
    int error = errno;
    (void)!write(reportFd, &error, sizeof error);
    _exit(127);
  }
  // The program starts with the default dispositions and nothing blocked, whatever this process
  // ignores or blocks.
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  struct sigaction standard {};
  standard.sa_handler = SIG_DFL;
  for (int signalNumber : {SIGPIPE, SIGCHLD, SIGINT, SIGQUIT, SIGTERM, SIGHUP}) {
    sigaction(signalNumber, &standard, nullptr);
  }
  // Descriptors this process opened without close-on-exec do not leak into the program (kernels
  // before 5.11 refuse the call, and such descriptors are then inherited).
  close_range(3U, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(path, argv, environ);
  int error = errno;
  (void)!write(reportFd, &error, sizeof error);
  _exit(127);
}

}  // namespace

bool IsExecutableFile(const std::string& path) {
  struct stat info {};
  return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
         access(path.c_str(), X_OK) == 0;
}

std::optional<std::string> FindProgram(const std::string& name, std::string_view pathValue) {
  if (name.empty()) return std::nullopt;
  if (name.find('/') != std::string::npos) {
    if (IsExecutableFile(name)) return name;
    return std::nullopt;
  }
  for (std::string candidate : SplitList(pathValue, ':')) {
    if (candidate.back() != '/') candidate += '/';
    candidate += name;
    if (IsExecutableFile(candidate)) return candidate;
  }
  return std::nullopt;
}

bool StartDetached(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty()) {
    Complain("\"\"", "no program named");
    return false;
  }
  const std::string& program = argv.front();
  for (const std::string& word : argv) {
    if (word.find('\0') != std::string::npos) {
      Complain(program, "an argument holds a zero byte");
      return false;
    }
  }
  const char* pathEnv = std::getenv("PATH");
  std::optional<std::string> path =
      FindProgram(program, pathEnv != nullptr ? pathEnv : kDefaultPath);
  if (!path) {
    Complain(program, program.find('/') != std::string::npos ? "no such executable file"
                                                             : "not found in PATH");
    return false;
  }

  // Everything the children need is prepared here: after fork only async-signal-safe calls.
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& word : argv) args.push_back(const_cast<char*>(word.c_str()));
  args.push_back(nullptr);

  int devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (devNull < 0) {
    Complain(program, std::string("/dev/null: ") + std::strerror(errno));
    return false;
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    Complain(program, std::string("pipe: ") + std::strerror(errno));
    close(devNull);
    return false;
  }

  pid_t middle = fork();
  if (middle < 0) {
    int error = errno;
    close(devNull);
    close(report[0]);
    close(report[1]);
    Complain(program, std::string("fork: ") + std::strerror(error));
    return false;
  }
  if (middle == 0) {
    // The intermediate child: a new session, then the program's process, then gone, so that
    // the program is adopted by init (or the session's subreaper) and reaped there.
    close(report[0]);
    setsid();
    pid_t child = fork();
    if (child < 0) {
      int error = errno;
      (void)!write(report[1], &error, sizeof error);
      _exit(127);
    }
    if (child == 0) ExecChild(path->c_str(), args.data(), devNull, report[1]);
    _exit(0);
  }

  close(report[1]);
  close(devNull);
  int status = 0;
  while (waitpid(middle, &status, 0) < 0 && errno == EINTR) {
  }
  // The pipe closes without a word when exec succeeded; otherwise it carries exec's errno.
  int error = 0;
  ssize_t got = ReadFully(report[0], &error, sizeof error);
  close(report[0]);
  if (got == static_cast<ssize_t>(sizeof error)) {
    Complain(program, std::strerror(error));
    return false;
  }
  return true;
}

std::vector<std::vector<std::string>> InternetSettingsCandidates(std::string_view currentDesktop) {
  struct Candidate {
    std::vector<std::string> desktops;  // lower case names from $XDG_CURRENT_DESKTOP
    std::vector<std::string> argv;
  };
  static const std::vector<Candidate> kCandidates = {
      {{"gnome", "ubuntu", "unity", "pop"}, {"gnome-control-center", "network"}},
      {{"kde"}, {"kcmshell6", "kcm_proxy"}},
      {{"kde"}, {"kcmshell5", "kcm_proxy"}},
      {{"kde"}, {"systemsettings", "kcm_proxy"}},
      {{"x-cinnamon", "cinnamon"}, {"cinnamon-settings", "network"}},
      {{"budgie"}, {"budgie-control-center", "network"}},
      {{"mate"}, {"mate-network-properties"}},
  };
  std::vector<std::string> desktops = SplitList(currentDesktop, ':');
  for (std::string& name : desktops) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  }
  auto ours = [&](const Candidate& candidate) {
    return std::any_of(candidate.desktops.begin(), candidate.desktops.end(),
                       [&](const std::string& d) {
                         return std::find(desktops.begin(), desktops.end(), d) != desktops.end();
                       });
  };
  std::vector<std::vector<std::string>> result;
  for (const Candidate& candidate : kCandidates) {
    if (ours(candidate)) result.push_back(candidate.argv);
  }
  for (const Candidate& candidate : kCandidates) {
    if (!ours(candidate)) result.push_back(candidate.argv);
  }
  result.push_back({"nm-connection-editor"});
  return result;
}

bool OpenInternetSettings() {
  const char* desktop = std::getenv("XDG_CURRENT_DESKTOP");
  const char* pathEnv = std::getenv("PATH");
  const std::string_view pathValue = pathEnv != nullptr ? pathEnv : kDefaultPath;
  for (const auto& argv : InternetSettingsCandidates(desktop != nullptr ? desktop : "")) {
    if (FindProgram(argv.front(), pathValue)) return StartDetached(argv);
  }
  report::Warn("no Internet settings program is installed");
  return false;
}

}  // namespace linux_platform
