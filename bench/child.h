// Child processes of the benchmark: started with their output in a file, or run to their end.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

namespace bench {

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

inline pid_t Spawn(const std::vector<std::string>& command, const std::string& errors) {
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
inline std::string Run(const std::vector<std::string>& command) {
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

}  // namespace bench
