// The reporting sink: the line every report makes on standard error, and what tests and the
// program may put in the default writer's place.
#include "report/report.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using report::Level;

// Each case captures standard error around one Report call. Every level gives the same shape:
// "velvetden: ", then the text, then a newline. Empty text and percent signs come through as they
// are, so the text is not treated as a format string.
TEST(Report, EachReportIsOneLineWithTheProgramsNameOnStandardError) {
  struct Case {
    Level level;
    std::string text;
    std::string line;
  };
  const std::vector<Case> cases = {
      {Level::kInfo, "a page asked to print; refused",
       "velvetden: a page asked to print; refused\n"},
      {Level::kWarning, "cannot start x: no such executable file",
       "velvetden: cannot start x: no such executable file\n"},
      {Level::kError, "no display", "velvetden: no display\n"},
      {Level::kWarning, "", "velvetden: \n"},
      {Level::kWarning, "100% of %s", "velvetden: 100% of %s\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    report::Report(c.level, c.text);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line) << c.text;
  }
}

// SetWriter returns the writer it replaces. A Capture takes every report while it lives, and a
// nested Capture takes them from the outer one until it ends. Meanwhile neither standard error nor
// the outer writer sees anything. Once the captures end, "fifth" goes to the writer installed
// first.
TEST(Report, ACaptureTakesEveryReportWhileItLivesAndThenGivesBackTheWriterBefore) {
  std::vector<std::string> outer;
  const report::Writer before =
      report::SetWriter([&](Level, std::string_view text) { outer.emplace_back(text); });
  {
    const report::Capture capture;
    testing::internal::CaptureStderr();
    report::Info("first");
    report::Warn("second");
    {
      const report::Capture inner;
      report::Error("third");
      EXPECT_EQ(inner.Texts(), std::vector<std::string>{"third"});
    }
    report::Warn("fourth");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    const std::vector<report::Capture::Entry> expected = {
        {Level::kInfo, "first"}, {Level::kWarning, "second"}, {Level::kWarning, "fourth"}};
    EXPECT_EQ(capture.Entries(), expected);
    EXPECT_TRUE(outer.empty());
  }
  report::Warn("fifth");
  EXPECT_EQ(outer, std::vector<std::string>{"fifth"});

  // An empty writer brings back standard error.
  report::SetWriter({});
  testing::internal::CaptureStderr();
  report::Warn("sixth");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "velvetden: sixth\n");
  // The writer that was in place before the test is put back, so later tests report as they would
  // have.
  report::SetWriter(before);
}

}  // namespace
