// The program's writer: a report still makes exactly its one line on standard error, whether or
// not a journal takes the structured entry too, and GLib's own writer never adds a second.
#include "desktop/journal_reports.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/report.h"

namespace {

using report::Level;

TEST(JournalReports, EveryLevelMakesExactlyTheOneLineOnStandardError) {
  const report::Writer before = report::SetWriter({});
  desktop::SendReportsToJournal();
  struct Case {
    Level level;
    std::string text;
  };
  const std::vector<Case> cases = {
      {Level::kInfo, "https://example.org/ went to the default browser"},
      {Level::kWarning, "bwrap not found; web pages run without a sandbox"},
      {Level::kError, "unexpected exception in a timer: boom"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    report::Report(c.level, c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "velvetden: " + c.text + "\n") << c.text;
  }
  report::SetWriter(before);
}

}  // namespace
