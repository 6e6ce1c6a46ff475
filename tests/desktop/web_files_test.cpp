// Files a page is given: a page's file input opens the desktop's file chooser (here through its
// portal, a fake one on the session's private bus) and the page gets exactly what was picked.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app_support.h"
#include "desktop_support.h"
#include "view_fixture.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The fake file chooser portal (fake_file_portal), started for one test: what it is to answer,
// and what it was asked.
class FilePortal {
 public:
  explicit FilePortal(const std::string& folder)
      : record_(folder + "/portal-calls"),
        answer_(folder + "/portal-answer"),
        service_(Start(record_, answer_)) {}

  bool Ready() {
    return PumpUntil([&] { return g_file_test((record_ + ".ready").c_str(), G_FILE_TEST_EXISTS); });
  }
  // "cancel", "hold", or the URIs to pick, one a line.
  void Answer(const std::string& what) {
    g_file_set_contents(answer_.c_str(), what.c_str(), -1, nullptr);
  }
  // Every OpenFile call so far, its fields: parent window, title, multiple, modal.
  std::vector<std::vector<std::string>> Calls() const {
    std::vector<std::vector<std::string>> calls;
    gchar* text = nullptr;
    if (!g_file_get_contents(record_.c_str(), &text, nullptr, nullptr)) return calls;
    gchar** lines = g_strsplit(text, "\n", -1);
    for (gchar** line = lines; *line != nullptr; ++line) {
      if (!g_str_has_prefix(*line, "OpenFile\t")) continue;
      gchar** fields = g_strsplit(*line + 9, "\t", -1);
      calls.emplace_back(fields, fields + g_strv_length(fields));
      g_strfreev(fields);
    }
    g_strfreev(lines);
    g_free(text);
    return calls;
  }

 private:
  static Started Start(const std::string& record, const std::string& answer) {
    for (const std::string& file : {record, record + ".ready", answer}) g_unlink(file.c_str());
    return Started(FAKE_FILE_PORTAL, {record, answer, record + ".ready"}, record + ".stderr");
  }
  std::string record_;
  std::string answer_;
  Started service_;
};

class WebFilesTest : public OneViewTest {
 protected:
  void SetUp() override {
    OneViewTest::SetUp();
    gchar* folder = g_dir_make_tmp("velvetden-files-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    folder_ = folder;
    g_free(folder);
    portal_ = std::make_unique<FilePortal>(folder_);
    ASSERT_TRUE(portal_->Ready());
  }
  void TearDown() override {
    OneViewTest::TearDown();
    portal_.reset();
    Command({"rm", "-rf", folder_});
  }

  // A file of the test's folder with so many bytes; its address.
  std::string File(const std::string& name, std::size_t size) {
    const std::string path = folder_ + "/" + name;
    g_file_set_contents(path.c_str(), std::string(size, 'x').c_str(), static_cast<gssize>(size),
                        nullptr);
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    std::string result = uri;
    g_free(uri);
    return result;
  }

  // What the page reported, as it wrote it.
  std::string Reported(const std::string& what, std::size_t since) {
    gchar* text = g_uri_unescape_string(Reports(since)[what].c_str(), nullptr);
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
  }
  bool AwaitReported(const std::string& what, const std::string& outcome, std::size_t since,
                     milliseconds limit = seconds(10)) {
    return PumpUntil([&] { return Reported(what, since) == outcome; }, limit);
  }

  void LoadInputs() {
    const std::size_t mark = Mark();
    View().Navigate(SiteBase() + "/hostile/file-input.html");
    ASSERT_TRUE(AwaitReport("file-input", "ready", mark));
  }

  std::string folder_;
  std::unique_ptr<FilePortal> portal_;
};

// Where each target of the page lies in the view: 20,20 + 80 per row, 240x60.
constexpr int kTargetX = 120;
int TargetY(int row) {
  return 50 + 80 * row;
}

TEST_F(WebFilesTest, AFileInputGetsExactlyTheFilesPickedInTheDesktopsChooser) {
  const std::string picked = File("picked.txt", 1234);
  const std::string second = File("second.bin", 10);
  File("not picked.txt", 99);
  LoadInputs();

  struct Case {
    const char* what;
    int row;
    std::string answer;
    const char* report;
    const char* got;
    const char* multiple;
  };
  for (const Case& c : {Case{"one file", 0, picked + "\n", "file-one", "1:picked.txt/1234", "0"},
                        Case{"two files", 1, picked + "\n" + second + "\n", "file-many",
                             "2:picked.txt/1234,second.bin/10", "1"}}) {
    SCOPED_TRACE(c.what);
    const std::size_t calls = portal_->Calls().size();
    const std::size_t mark = Mark();
    portal_->Answer(c.answer);
    ClickInView(ViewWidget(), kTargetX, TargetY(c.row));
    EXPECT_TRUE(AwaitReported(c.report, c.got, mark)) << Reported(c.report, mark);
    const auto asked = portal_->Calls();
    ASSERT_EQ(asked.size(), calls + 1);
    ASSERT_EQ(asked.back().size(), 4u);
    // Over the view's window, which waits for it.
    EXPECT_EQ(asked.back()[0].rfind("x11:", 0), 0u) << asked.back()[0];
    EXPECT_EQ(asked.back()[2], c.multiple);
    EXPECT_EQ(asked.back()[3], "1");
  }

  // Cancelled: a fresh page's input gets nothing.
  LoadInputs();
  portal_->Answer("cancel");
  const std::size_t calls = portal_->Calls().size();
  ClickInView(ViewWidget(), kTargetX, TargetY(0));
  ASSERT_TRUE(PumpUntil([&] { return portal_->Calls().size() == calls + 1; }));
  const std::size_t mark = Mark();
  // The chooser is gone once the window takes clicks again.
  ASSERT_TRUE(PumpUntil(
      [&] {
        ClickInView(ViewWidget(), kTargetX, TargetY(2));
        return AwaitReported("file-count", "0:;0:", mark, milliseconds(500));
      },
      seconds(10)))
      << Reported("file-count", mark);
}

TEST_F(WebFilesTest, TwoInputsClickedInOneGestureOpenOneChooser) {
  LoadInputs();
  portal_->Answer("hold");  // the user takes their time
  ClickInView(ViewWidget(), kTargetX, TargetY(3));
  ASSERT_TRUE(PumpUntil([&] { return !portal_->Calls().empty(); }));
  // A second chooser would come at once: nothing to wait for.
  Pump(milliseconds(500));
  EXPECT_EQ(portal_->Calls().size(), 1u);
}

}  // namespace
