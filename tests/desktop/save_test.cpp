// Saving what the chat site offers, against the save page of the loopback site, with a stand-in
// for the desktop's file chooser portal and file manager (fake_portal) and its notification
// service (fake_notifications) on the session's private bus: a download the site's page starts
// after a real click goes through the save dialog and lands whole under the chosen name; a
// cancelled dialog or a broken download leaves nothing; other downloads show no dialog; the
// saved file's notification shows it in the file manager; the right-click menus keep their
// view's entries. HOME is a folder of the test's own.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "app_support.h"
#include "desktop_support.h"
#include "fixture_desktop.h"
#include "notification_service.h"
#include "portal_service.h"
#include "report/report.h"
#include "view_fixture.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The save page's targets: 240x60 at 20,20 + 80 per row, in two columns.
struct Spot {
  int x;
  int y;
};
Spot At(int column, int row) {
  return {140 + 320 * column, 50 + 80 * row};
}
const Spot kAttachment = At(0, 0);
const Spot kDownloadLink = At(0, 1);
const Spot kBlob = At(0, 2);
const Spot kBroken = At(0, 3);
const Spot kPicture = At(0, 4);
const Spot kForeignFrame = At(1, 0);
const Spot kForeignPicture = At(1, 1);
const Spot kField = At(1, 2);
const Spot kLink = At(1, 3);

std::string Home() {
  return g_get_home_dir();
}

std::string Fetched(const std::string& path) {
  auto answer = httplib::Client(SiteBase()).Get(path);
  return answer && answer->status == 200 ? answer->body : "(" + path + " did not come)";
}

class SaveTest : public OneViewTest {
 protected:
  SaveTest() { chatView_ = true; }

  void SetUp() override {
    // The folders of an earlier run go: every file below HOME is this test's.
    const std::string home = Home();
    ASSERT_NE(home.find("save-home"), std::string::npos) << home;
    for (const auto& [path, text] : FilesBelow(home)) g_unlink(path.c_str());
    OneViewTest::SetUp();
    ASSERT_TRUE(portal.Ready());
    const std::size_t mark = Mark();
    Load(SiteBase() + "/hostile/save.html");
    ASSERT_TRUE(AwaitReport("save-page", "ready", mark));
  }

  void Click(Spot spot) { ClickInView(ViewWidget(), spot.x, spot.y); }

  PortalService portal{OutputDir() + "/save-portal"};
};

TEST_F(SaveTest, ASiteDownloadIsSavedWholeUnderTheChosenNameAndNothingElseStays) {
  report::Capture reports;
  // A file of the same name as one chosen: the dialog's own confirmation let it be replaced.
  Write(Home() + "/chosen notes.txt", "the user's old notes\n");
  std::map<std::string, std::string> expected = FilesBelow(Home());
  struct Way {
    const char* what;
    Spot spot;
    const char* suggested;
    const char* chosen;
    std::string content;
  };
  const Way ways[] = {
      {"an attachment", kAttachment, "report.txt", "chosen report.txt",
       Fetched("/attachment?name=report.txt")},
      {"a download link", kDownloadLink, "saved notes.txt", "chosen notes.txt",
       Fetched("/hostile/notes.txt")},
      {"a blob the page made", kBlob, "blob notes.txt", "chosen blob.txt", "made by the page\n"},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    const std::size_t before = portal.Saves().size();
    Click(way.spot);
    ASSERT_TRUE(portal.AwaitSave(before)) << "no save dialog";
    EXPECT_EQ(View().LocationURL(), SiteBase() + "/hostile/save.html");
    const PortalService::SaveCall call = portal.Saves().back();
    EXPECT_EQ(call.title, "Save File");
    EXPECT_EQ(call.name, way.suggested);
    EXPECT_EQ(call.folder, Home());
    const std::string target = Home() + "/" + way.chosen;
    portal.ChooseToSave(target);
    expected[target] = way.content;
    EXPECT_TRUE(PumpUntil([&] { return Said(reports, "saved as " + target); }));
    EXPECT_EQ(FilesBelow(Home()), expected);
  }
  EXPECT_EQ(portal.Saves().size(), 3u);
}

TEST_F(SaveTest, ACancelledDialogOrABrokenDownloadLeavesNothingAndKeepsTheUsersFile) {
  report::Capture reports;
  NotificationService notifications(OutputDir() + "/save-notifications");
  ASSERT_TRUE(notifications.Ready());
  Write(Home() + "/report.txt", "the user's own report\n");
  const std::map<std::string, std::string> before = FilesBelow(Home());

  Click(kAttachment);
  ASSERT_TRUE(portal.AwaitSave(0));
  portal.ChooseToSave("");
  EXPECT_TRUE(PumpUntil([&] { return Said(reports, "the dialog was cancelled"); }));
  EXPECT_EQ(FilesBelow(Home()), before);

  // Half of it comes, then the connection goes; the user chose to replace the file.
  Click(kBroken);
  ASSERT_TRUE(portal.AwaitSave(1));
  portal.ChooseToSave(Home() + "/report.txt");
  ASSERT_TRUE(
      PumpUntil([&] { return Said(reports, "/broken-attachment?name=report.txt failed"); }));
  EXPECT_TRUE(PumpUntil([&] {
    const auto shown = notifications.Notifies();
    return !shown.empty() && shown.back().summary == "Download failed";
  })) << "the user was not told";
  EXPECT_EQ(FilesBelow(Home()), before);
}

TEST_F(SaveTest, OtherDownloadsAreRefusedWithoutADialogAndADialogIsOneAtATime) {
  report::Capture reports;
  const std::map<std::string, std::string> before = FilesBelow(Home());
  // A frame of another origin offers the chat site's file; the user clicks it.
  Click(kForeignFrame);
  EXPECT_TRUE(
      PumpUntil([&] { return Said(reports, "asked for by a frame not of the chat site"); }));
  // The page itself asks for its attachment, without a click.
  Load(SiteBase() + "/hostile/save.html?unasked");
  EXPECT_TRUE(site_->WaitFor("GET /attachment?name=unasked.txt"));
  // Every way a page starts a download by itself.
  for (const char* way : {"iframe", "attribute", "blob", "parent", "binary"}) {
    SCOPED_TRACE(way);
    const std::size_t mark = Mark();
    Load(SiteBase() + "/hostile/downloads.html?" + way);
    ASSERT_TRUE(AwaitReport("download", way, mark));
  }
  // A page of another origin, clicked.
  const std::string other = "http://localhost:" + std::to_string(SitePort());
  std::size_t mark = Mark();
  Load(other + "/hostile/save.html");
  ASSERT_TRUE(AwaitReport("save-page", "ready", mark));
  Click(kAttachment);
  EXPECT_TRUE(PumpUntil([&] { return Said(reports, "not of the chat site"); }));
  // No dialog may open: nothing to wait for.
  Pump(milliseconds(800));
  EXPECT_TRUE(portal.Saves().empty()) << "a dialog for " << portal.Saves().front().name;
  EXPECT_EQ(FilesBelow(Home()), before);

  // While one dialog is open, a further click starts no second one (the dialog holds the window,
  // and a download that still came would be refused), and none comes after it.
  mark = Mark();
  Load(SiteBase() + "/hostile/save.html");
  ASSERT_TRUE(AwaitReport("save-page", "ready", mark));
  Click(kAttachment);
  ASSERT_TRUE(portal.AwaitSave(0));
  Click(kDownloadLink);
  // A second dialog would come within this: nothing to wait for.
  Pump(milliseconds(800));
  portal.ChooseToSave("");
  EXPECT_TRUE(PumpUntil([&] { return Said(reports, "the dialog was cancelled"); }));
  EXPECT_EQ(portal.Saves().size(), 1u);
  EXPECT_EQ(FilesBelow(Home()), before);
}

TEST_F(SaveTest, TheSavedFilesNotificationShowsItInTheFileManager) {
  NotificationService notifications(OutputDir() + "/save-notifications");
  ASSERT_TRUE(notifications.Ready());
  Click(kAttachment);
  ASSERT_TRUE(portal.AwaitSave(0));
  const std::string target = Home() + "/shown report.txt";
  portal.ChooseToSave(target);
  ASSERT_TRUE(PumpUntil([&] {
    const auto shown = notifications.Notifies();
    return !shown.empty() && shown.back().summary == "Download complete";
  }));
  const NotificationService::Notified notice = notifications.Notifies().back();
  EXPECT_NE(notice.body.find("shown report.txt"), std::string::npos) << notice.body;
  gchar* uri = g_filename_to_uri(target.c_str(), nullptr, nullptr);
  const std::vector<std::string> once{uri};
  g_free(uri);
  // Its button, then the notification itself.
  notifications.Invoke(notice.id, "show");
  EXPECT_TRUE(PumpUntil([&] { return portal.Shown() == once; })) << portal.Shown().size();
  notifications.Activate(notice.id);
  EXPECT_TRUE(PumpUntil([&] { return portal.Shown().size() == 2; }));
  EXPECT_EQ(portal.Shown().back(), once.front());
}

// The entries of the view's right-click menu at a spot, by the engine's actions, as the menu
// opens (after the client's cut); empty when no menu opens.
std::vector<WebKitContextMenuAction> MenuAt(GtkWidget* view, Spot spot) {
  std::vector<WebKitContextMenuAction> entries;
  bool opened = false;
  struct Seen {
    std::vector<WebKitContextMenuAction>* entries;
    bool* opened;
  } seen{&entries, &opened};
  const gulong handler = g_signal_connect_data(
      view, "context-menu",
      G_CALLBACK(+[](WebKitWebView*, WebKitContextMenu* menu, GdkEvent*, WebKitHitTestResult*,
                     gpointer data) -> gboolean {
        auto* s = static_cast<Seen*>(data);
        for (GList* l = webkit_context_menu_get_items(menu); l != nullptr; l = l->next) {
          auto* item = static_cast<WebKitContextMenuItem*>(l->data);
          if (!webkit_context_menu_item_is_separator(item)) {
            s->entries->push_back(webkit_context_menu_item_get_stock_action(item));
          }
        }
        *s->opened = true;
        return FALSE;
      }),
      &seen, nullptr, GConnectFlags{});
  GdkRectangle rect = ScreenRect(view);
  MoveTo(rect.x + spot.x + 3, rect.y + spot.y + 3);
  ClickAt(rect.x + spot.x, rect.y + spot.y, 3);
  if (PumpUntil([&] { return opened && !OpenMenuItems().empty(); }, seconds(3))) {
    PressKeys("Escape");
    PumpUntil([] { return OpenMenuItems().empty(); });
  }
  g_signal_handler_disconnect(view, handler);
  return entries;
}

using Actions = std::multiset<WebKitContextMenuAction>;

TEST_F(SaveTest, TheChatViewsMenuKeepsCopyingPastingAndSavingTheSitesPictures) {
  struct Case {
    const char* what;
    Spot spot;
    Actions entries;
  };
  const Case cases[] = {
      {"a link", kLink, {WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD}},
      {"the site's picture",
       kPicture,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD, WEBKIT_CONTEXT_MENU_ACTION_CUSTOM}},
      {"another site's picture",
       kForeignPicture,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}},
      {"a text field",
       kField,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE,
        WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entries = MenuAt(ViewWidget(), c.spot);
    EXPECT_EQ(Actions(entries.begin(), entries.end()), c.entries);
  }

  // The client's own "Save Image As": through the save dialog, as the user's choice.
  GdkRectangle rect = ScreenRect(ViewWidget());
  MoveTo(rect.x + kPicture.x + 3, rect.y + kPicture.y + 3);
  ClickAt(rect.x + kPicture.x, rect.y + kPicture.y, 3);
  GtkWidget* save = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (GtkWidget* item : OpenMenuItems()) {
      if (ItemText(item) == "Save Image _As…") save = item;
    }
    return save != nullptr;
  }));
  ClickMiddleOf(save);
  ASSERT_TRUE(portal.AwaitSave(0));
  EXPECT_EQ(portal.Saves().back().name, "picture.png");
  const std::string target = Home() + "/saved picture.png";
  portal.ChooseToSave(target);
  EXPECT_TRUE(PumpUntil([&] { return ReadFile(target) == Fetched("/hostile/picture.png"); }));
}

using DonationMenuTest = OneViewTest;

TEST_F(DonationMenuTest, TheDonationViewsMenuKeepsCopyingAlone) {
  const std::size_t mark = Mark();
  Load(SiteBase() + "/hostile/save.html");
  ASSERT_TRUE(AwaitReport("save-page", "ready", mark));
  struct Case {
    const char* what;
    Spot spot;
    Actions entries;
  };
  const Case cases[] = {
      {"a link", kLink, {}},
      {"the site's picture", kPicture, {}},
      {"a text field",
       kField,
       {WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto entries = MenuAt(ViewWidget(), c.spot);
    EXPECT_EQ(Actions(entries.begin(), entries.end()), c.entries);
    EXPECT_TRUE(OpenMenuItems().empty());
  }
}

}  // namespace
