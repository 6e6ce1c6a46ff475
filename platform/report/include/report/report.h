// The program's one way to report what went wrong or what it did instead: every layer reports
// here, and the program decides where the reports go. By default a report is one line
// "velvetden: <text>" on standard error.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace report {

enum class Level {
  kInfo,     // what the program did on its own, for whoever reads the log
  kWarning,  // something did not work; the program goes on without it
  kError,    // the program cannot go on
};

// Takes one report: its level and its text, without the program's name and without a newline.
using Writer = std::function<void(Level, std::string_view)>;

void Report(Level level, std::string_view text);
inline void Info(std::string_view text) {
  Report(Level::kInfo, text);
}
inline void Warn(std::string_view text) {
  Report(Level::kWarning, text);
}
inline void Error(std::string_view text) {
  Report(Level::kError, text);
}

// The default writer: one line "velvetden: <text>\n" on standard error, written at once.
void WriteToStandardError(Level level, std::string_view text);

// Makes `writer` take every report from now on and returns the one it replaces; an empty writer
// restores the default. The program reports from its main thread only.
Writer SetWriter(Writer writer);

// What was reported while it lived, for tests in the same process; nothing reaches the writer it
// replaced meanwhile.
class Capture {
 public:
  struct Entry {
    Level level;
    std::string text;
    bool operator==(const Entry&) const = default;
  };

  Capture();
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  std::vector<Entry> Entries() const;
  // The texts alone, in order.
  std::vector<std::string> Texts() const;

 private:
  std::vector<Entry> entries_;
  Writer previous_;
};

}  // namespace report
