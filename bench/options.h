// The benchmarks' command lines: pairs of --name and value, the numbers whole and in 0..100000.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace bench {

class CommandLine {
 public:
  // usage: the options as the usage line lists them, after the program's name.
  CommandLine(const char* program, const char* usage) : program_(program), usage_(usage) {}

  [[noreturn]] void Fail(const std::string& why) const {
    std::fprintf(stderr, "%s: %s\nusage: %s %s\n", program_, why.c_str(), program_, usage_);
    std::exit(2);
  }

  int Number(const std::string& text) const {
    char* end = nullptr;
    long value = std::strtol(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || value < 0 || value > 100000) {
      Fail("not a number: " + text);
    }
    return static_cast<int>(value);
  }

  // Takes one pair; false for a name it does not know.
  using Take = std::function<bool(const std::string& name, const std::string& value)>;

  void Parse(int argc, char** argv, const Take& take) const {
    for (int i = 1; i < argc; ++i) {
      std::string name = argv[i];
      if (i + 1 >= argc) Fail("a value is missing after " + name);
      if (!take(name, argv[++i])) Fail("unknown option " + name);
    }
  }

 private:
  const char* program_;
  const char* usage_;
};

}  // namespace bench
