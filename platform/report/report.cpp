#include "report/report.h"

#include <cstdio>
#include <utility>

namespace report {
namespace {

Writer& CurrentWriter() {
  static Writer writer;
  return writer;
}

}  // namespace

void WriteToStandardError(Level, std::string_view text) {
  // One write per line, so that lines of processes sharing the stream do not interleave.
  std::string line = "velvetden: ";
  line.append(text);
  line.push_back('\n');
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

void Report(Level level, std::string_view text) {
  // A copy, so that a writer may replace itself or report in turn.
  const Writer writer = CurrentWriter();
  if (writer) {
    writer(level, text);
  } else {
    WriteToStandardError(level, text);
  }
}

Writer SetWriter(Writer writer) {
  return std::exchange(CurrentWriter(), std::move(writer));
}

Capture::Capture() {
  previous_ = SetWriter([this](Level level, std::string_view text) {
    entries_.push_back({level, std::string(text)});
  });
}

Capture::~Capture() {
  SetWriter(std::move(previous_));
}

std::vector<Capture::Entry> Capture::Entries() const {
  return entries_;
}

std::vector<std::string> Capture::Texts() const {
  std::vector<std::string> texts;
  for (const Entry& entry : Entries()) texts.push_back(entry.text);
  return texts;
}

}  // namespace report
