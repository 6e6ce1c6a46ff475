// Child processes for the tests and the benchmark: a program started with its standard streams
// where the caller wants them, waited for with a limit and killed when it outlives its owner, and
// a command run to its end for its output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

extern char** environ;

namespace child_process {

// Strings as exec takes them, made before the fork: the child of a threaded process may only
// call what is safe after a fork, which excludes allocating.
struct CStrings {
  explicit CStrings(std::vector<std::string> strings) : held(std::move(strings)) {
    for (std::string& s : held) pointers.push_back(s.data());
    pointers.push_back(nullptr);
  }
  CStrings(const CStrings&) = delete;  // the pointers lead into this copy's strings
  CStrings& operator=(const CStrings&) = delete;
  char** get() { return pointers.data(); }
  std::vector<std::string> held;
  std::vector<char*> pointers;
};

// This process's environment with the "NAME=value" settings given put over it.
inline std::vector<std::string> Environment(const std::vector<std::string>& settings) {
  std::vector<std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) merged.emplace_back(*e);
  for (const std::string& setting : settings) {
    auto equals = setting.find('=');
    if (equals == std::string::npos) continue;
    std::string name = setting.substr(0, equals + 1);
    std::erase_if(merged, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    merged.push_back(setting);
  }
  return merged;
}

// Where a child's standard stream goes: left as this process has it, /dev/null, a file
// (truncated or appended to), or the standard output before it (stderr only).
struct Stream {
  enum Kind { Inherit, Null, Truncate, Append, AsStdout } kind = Inherit;
  std::string path;
};
inline Stream Inherited() {
  return {};
}
inline Stream Discarded() {
  return {Stream::Null, {}};
}
inline Stream ToFile(std::string path) {
  return {Stream::Truncate, std::move(path)};
}
inline Stream AppendedTo(std::string path) {
  return {Stream::Append, std::move(path)};
}
inline Stream WithStdout() {
  return {Stream::AsStdout, {}};
}

struct Options {
  Stream in = Inherited();  // Null or Inherit
  Stream out = Inherited();
  Stream err = Inherited();
  std::vector<std::string> environment;  // "NAME=value" put over this process's
  // A signal the child gets when this process ends (0: none), so that a test that dies halfway
  // leaves no program behind to hold its port or its windows.
  int parentDeathSignal = 0;
};

namespace detail {

// In the child: points descriptor fd where the stream says. Only calls safe after a fork.
inline void Redirect(const Stream& stream, int fd, const char* path) {
  int opened = -1;
  switch (stream.kind) {
    case Stream::Inherit:
      return;
    case Stream::Null:
      opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
      break;
    case Stream::Truncate:
      opened = open(path, O_WRONLY | O_CREAT | O_TRUNC, 0600);
      break;
    case Stream::Append:
      opened = open(path, O_WRONLY | O_CREAT | O_APPEND, 0600);
      break;
    case Stream::AsStdout:
      dup2(1, fd);
      return;
  }
  if (opened >= 0 && opened != fd) {
    dup2(opened, fd);
    close(opened);
  }
}

// Forks and runs the command (found on PATH when it names no folder); the child's id, or -1.
// pipeOut >= 0: the child's standard output goes into that pipe end instead.
inline pid_t Fork(const std::vector<std::string>& command, const Options& options, int pipeOut = -1,
                  int pipeOther = -1) {
  CStrings argv(command);
  bool ownEnvironment = !options.environment.empty();
  CStrings envp(ownEnvironment ? Environment(options.environment) : std::vector<std::string>{});
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    if (options.parentDeathSignal != 0) {
      prctl(PR_SET_PDEATHSIG, options.parentDeathSignal);
      if (getppid() != parent) _exit(127);  // it ended before the signal was asked for
    }
    Redirect(options.in, 0, options.in.path.c_str());
    if (pipeOut >= 0) {
      dup2(pipeOut, 1);
      close(pipeOut);
      if (pipeOther >= 0) close(pipeOther);
    } else {
      Redirect(options.out, 1, options.out.path.c_str());
    }
    Redirect(options.err, 2, options.err.path.c_str());
    if (ownEnvironment) {
      execvpe(argv.pointers[0], argv.get(), envp.get());
    } else {
      execvp(argv.pointers[0], argv.get());
    }
    _exit(127);
  }
  return pid;
}

}  // namespace detail

// Starts a command and leaves the child to the caller; its id, or -1 when there could be none.
inline pid_t Spawn(const std::vector<std::string>& command, const Options& options = {}) {
  return detail::Fork(command, options);
}

// Waits for a child's end, up to a limit: its exit status, or -1 when it died of a signal or still
// runs at the limit; *ended says whether it is gone and reaped.
inline int WaitFor(pid_t pid, std::chrono::milliseconds limit, bool* ended) {
  auto end = std::chrono::steady_clock::now() + limit;
  *ended = false;
  for (;;) {
    int status = 0;
    pid_t got = waitpid(pid, &status, WNOHANG);
    if (got == pid || got < 0) {
      *ended = true;
      return got == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    if (std::chrono::steady_clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// A started program that belongs to its owner: when the owner, or this whole process, goes first,
// the program is ended (the signal given, SIGKILL by default: a test that failed halfway has
// nothing to wait for).
class Child {
 public:
  Child() = default;
  Child(const std::vector<std::string>& command, Options options, int endSignal = SIGKILL)
      : pid_(Spawn(command, EndingWithUs(std::move(options), endSignal))), endSignal_(endSignal) {}
  ~Child() { End(); }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  pid_t Pid() const { return pid_; }
  // Waits for the end; the exit status, or -1 when it did not end in time or died of a signal.
  int Wait(std::chrono::milliseconds limit) {
    if (pid_ <= 0 || reaped_) return -1;
    bool ended = false;
    int status = WaitFor(pid_, limit, &ended);
    reaped_ = ended;
    return status;
  }
  bool Running() {
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != 0) reaped_ = true;
    return !reaped_;
  }
  // Ends it with the end signal and reaps it, unless it has gone already.
  void End() {
    if (pid_ <= 0 || reaped_) return;
    kill(pid_, endSignal_);
    waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }

 private:
  static Options EndingWithUs(Options options, int endSignal) {
    options.parentDeathSignal = endSignal;
    return options;
  }

  pid_t pid_ = -1;
  int endSignal_ = SIGKILL;
  bool reaped_ = false;
};

// Runs a command to its end; its standard output. *status (when given) gets its exit status, -1
// when it could not run or died of a signal. Its standard error goes where options.err says.
inline std::string Run(const std::vector<std::string>& command, int* status = nullptr,
                       Options options = {}) {
  if (status != nullptr) *status = -1;
  int pipes[2];
  if (pipe(pipes) != 0) return {};
  if (options.in.kind == Stream::Inherit) options.in = Discarded();
  pid_t pid = detail::Fork(command, options, pipes[1], pipes[0]);
  close(pipes[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipes[0], buffer, sizeof buffer)) > 0;) {
    out.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipes[0]);
  int wait = 0;
  if (pid > 0 && waitpid(pid, &wait, 0) == pid && WIFEXITED(wait) && status != nullptr) {
    *status = WEXITSTATUS(wait);
  }
  return out;
}

}  // namespace child_process
