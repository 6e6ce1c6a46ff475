// A program for the start tests: writes where and how it was started to the file named by its
// first argument.
//
// The file holds one line per fact, "pid N", "ppid N", "sid N", "pgrp N", "stdin-null 0|1",
// then "arg <text>" for each further argument, and appears whole (written aside, then renamed).
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  struct stat in {};
  struct stat null {};
  const bool stdinIsNull = fstat(0, &in) == 0 && stat("/dev/null", &null) == 0 &&
                           S_ISCHR(in.st_mode) && in.st_rdev == null.st_rdev;
  std::string text = "pid " + std::to_string(getpid()) + "\nppid " + std::to_string(getppid()) +
                     "\nsid " + std::to_string(getsid(0)) + "\npgrp " + std::to_string(getpgrp()) +
                     "\nstdin-null " + (stdinIsNull ? "1" : "0") + "\n";
  for (int i = 2; i < argc; ++i) text += std::string("arg ") + argv[i] + "\n";
  const std::string target = argv[1];
  const std::string aside = target + ".part";
  std::FILE* file = std::fopen(aside.c_str(), "w");
  if (file == nullptr) return 1;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  return std::rename(aside.c_str(), target.c_str()) == 0 ? 0 : 1;
}
