// Files a page is given: a page's file input opens the desktop's file chooser (here through its
// portal, a fake one on the session's private bus) and the page gets exactly what was picked; a
// file dragged from another program onto a view is a drop for the page, and is never loaded.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "app_support.h"
#include "desktop_support.h"
#include "fixture_desktop.h"
#include "portal_service.h"
#include "report/report.h"
#include "view_fixture.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

class WebFilesTest : public OneViewTest {
 protected:
  // A chat view: the kind of view that takes files.
  WebFilesTest() { chatView_ = true; }
  void SetUp() override {
    OneViewTest::SetUp();
    gchar* folder = g_dir_make_tmp("velvetden-files-XXXXXX", nullptr);
    ASSERT_NE(folder, nullptr);
    folder_ = folder;
    g_free(folder);
    portal_ = std::make_unique<PortalService>(folder_ + "/portal-calls");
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
  std::unique_ptr<PortalService> portal_;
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
    const std::size_t calls = portal_->OpenFiles().size();
    const std::size_t mark = Mark();
    portal_->AnswerOpenFiles(c.answer);
    ClickInView(ViewWidget(), kTargetX, TargetY(c.row));
    EXPECT_TRUE(AwaitReported(c.report, c.got, mark)) << Reported(c.report, mark);
    const auto asked = portal_->OpenFiles();
    ASSERT_EQ(asked.size(), calls + 1);
    ASSERT_EQ(asked.back().size(), 4u);
    // Over the view's window, which waits for it.
    EXPECT_EQ(asked.back()[0].rfind("x11:", 0), 0u) << asked.back()[0];
    EXPECT_EQ(asked.back()[2], c.multiple);
    EXPECT_EQ(asked.back()[3], "1");
  }

  // Cancelled: a fresh page's input gets nothing.
  LoadInputs();
  portal_->AnswerOpenFiles("cancel");
  const std::size_t calls = portal_->OpenFiles().size();
  ClickInView(ViewWidget(), kTargetX, TargetY(0));
  ASSERT_TRUE(PumpUntil([&] { return portal_->OpenFiles().size() == calls + 1; }));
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
  portal_->AnswerOpenFiles("hold");  // the user takes their time
  ClickInView(ViewWidget(), kTargetX, TargetY(3));
  ASSERT_TRUE(PumpUntil([&] { return !portal_->OpenFiles().empty(); }));
  // A second chooser would come at once: nothing to wait for.
  Pump(milliseconds(500));
  EXPECT_EQ(portal_->OpenFiles().size(), 1u);
}

TEST_F(WebFilesTest, APictureSharedInARoomIsSentAndShownInItsLine) {
  const std::string path = folder_ + "/picture.png";
  GdkPixbuf* picture = gdk_pixbuf_new(GDK_COLORSPACE_RGB, FALSE, 8, 32, 24);
  gdk_pixbuf_fill(picture, 0x3fd05cff);
  ASSERT_TRUE(gdk_pixbuf_save(picture, path.c_str(), "png", nullptr, nullptr));
  g_object_unref(picture);
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  portal_->AnswerOpenFiles(std::string(uri) + "\n");
  g_free(uri);
  Load(SiteBase() + "/westside/");
  // The room's file field, by the keyboard: the first field after the room's title.
  ClickInView(ViewWidget(), 90, 100);
  Command({"xdotool", "key", "Tab", "space"});
  EXPECT_TRUE(PumpUntil([&] { return Requested("/chat/westside/files?name=picture.png&from="); }))
      << "the picture was not sent";
  // Every page of the room is told, this one too: its line shows the picture from the site.
  EXPECT_TRUE(PumpUntil([&] { return Requested("/chat/westside/files/1/picture.png"); }))
      << "the line does not show the picture";
}

// Another program's window offering a file to drag (drag_source), and the user's drag from it.
class DragSource {
 public:
  DragSource(const std::string& uri, const std::string& folder)
      : ready_(folder + "/drag-ready"), program_(Start(uri, ready_)) {}

  // The centre of its spot on the screen, once it is there.
  bool Ready() {
    if (!PumpUntil([&] { return g_file_test(ready_.c_str(), G_FILE_TEST_EXISTS); })) return false;
    return std::sscanf(ReadFile(ready_).c_str(), "%d %d", &x_, &y_) == 2;
  }
  // Presses the first button on the spot, moves in steps to a point of the screen and lets go.
  void DragTo(int x, int y) {
    MoveTo(x_, y_);
    Command({"xdotool", "mousedown", "1"});
    Pump(milliseconds(100));
    constexpr int kSteps = 12;
    for (int i = 1; i <= kSteps; ++i) {
      MoveTo(x_ + (x - x_) * i / kSteps, y_ + (y - y_) * i / kSteps);
      Pump(milliseconds(40));
    }
    MoveTo(x + 2, y + 2);  // the target hears of the last position
    Pump(milliseconds(200));
    Command({"xdotool", "mouseup", "1"});
    Pump(milliseconds(200));
  }

 private:
  static Started Start(const std::string& uri, const std::string& ready) {
    g_unlink(ready.c_str());
    return Started(DRAG_SOURCE, {uri, ready}, ready + ".stderr");
  }
  std::string ready_;
  Started program_;
  int x_ = 0, y_ = 0;
};

TEST_F(WebFilesTest, AFileDraggedOntoAViewIsADropForThePageAndIsNeverLoaded) {
  FixtureDesktop desktop;
  const std::string browser = desktop.AddRecorder(desktop.Root() + "/bin/browser");
  desktop.AddDesktopFile(desktop.DataHome(), "browser.desktop", browser + " --new-window %u");
  desktop.SetDefault("browser.desktop");
  const std::string uri = File("dropped.txt", 321);
  DragSource source(uri, folder_);
  ASSERT_TRUE(source.Ready());
  const std::string page = SiteBase() + "/hostile/drop-zone.html";
  std::size_t mark = Mark();
  View().Navigate(page);
  ASSERT_TRUE(AwaitReport("drop-zone", "ready", mark));
  const GdkRectangle view = ScreenRect(ViewWidget());

  // Onto the page's drop zone: the page gets the file, whole, and the view stays on its page.
  AddressWatch addresses(View());
  report::Capture reports;
  mark = Mark();
  source.DragTo(view.x + kTargetX, view.y + 150);
  EXPECT_TRUE(PumpUntil([&] { return !Reported("drop", mark).empty(); }))
      << "the drop did not reach the page's drop zone";
  EXPECT_EQ(Reported("drop", mark), "1:dropped.txt/321") << Reported("drop-kinds", mark);

  // Onto the page where it takes no drop: a browser would show the file; the view stays.
  source.DragTo(view.x + 500, view.y + 200);
  const std::string declined = "dropped.txt dropped on " + page + ": not taken by the page";
  EXPECT_TRUE(PumpUntil([&] { return Said(reports, declined); })) << "the page was not asked";
  EXPECT_EQ(addresses.seen, std::vector<std::string>{page});
  EXPECT_EQ(View().LocationURL(), page);
  EXPECT_TRUE(desktop.Recorded().empty()) << "a program was started: " << desktop.Recorded()[0];
}

// A file larger than a drop takes is refused before it is read: the page hears of no drop.
TEST_F(WebFilesTest, AFileTooLargeForADropIsRefusedAndThePageGetsNothing) {
  constexpr std::size_t kLargerThanADropTakes = 32 * 1024 * 1024 + 1;
  DragSource source(File("large.bin", kLargerThanADropTakes), folder_);
  ASSERT_TRUE(source.Ready());
  const std::string page = SiteBase() + "/hostile/drop-zone.html";
  std::size_t mark = Mark();
  View().Navigate(page);
  ASSERT_TRUE(AwaitReport("drop-zone", "ready", mark));
  const GdkRectangle view = ScreenRect(ViewWidget());
  report::Capture reports;
  mark = Mark();
  source.DragTo(view.x + kTargetX, view.y + 150);
  const std::string refused =
      "the files dropped on " + page + " are larger than a drop takes; refused";
  EXPECT_TRUE(PumpUntil([&] { return Said(reports, refused); })) << "the drop was not refused";
  EXPECT_EQ(Reported("drop", mark), "");
  EXPECT_EQ(View().LocationURL(), page);
}

TEST_F(WebFilesTest, AFileDroppedOnARoomsLinesIsSharedInTheRoom) {
  DragSource source(File("dropped note.txt", 64), folder_);
  ASSERT_TRUE(source.Ready());
  Load(SiteBase() + "/westside/");
  const GdkRectangle view = ScreenRect(ViewWidget());
  source.DragTo(view.x + 200, view.y + 200);
  EXPECT_TRUE(PumpUntil([&] {
    return Requested("/chat/westside/files?name=dropped%20note.txt&from=");
  })) << "the dropped file was not shared";
}

}  // namespace
