// What a page can make of the view it is shown in, against the hostile pages of the loopback site:
// new windows and links to other programs reach the desktop's programs only after a click;
// downloads without a click, permissions and printing are refused; the chat site's notifications
// reach the desktop's notification service; a page's dialogs come one at a time and stop when it
// loops; the chat site's sign-in is the client's own dialog, a few in a row, and no one else's.
#include <glib/gstdio.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "box_watch.h"
#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "fixture_desktop.h"
#include "notification_service.h"
#include "report/report.h"
#include "view_fixture.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The loopback site under another origin: same server, other host name.
std::string OtherOrigin() {
  return "http://localhost:" + std::to_string(SitePort());
}

using WebPolicyTest = OneViewTest;

// Where each target of the hostile pages lies in the view: 20,20 + 80 per row, 240x60.
constexpr int kTargetX = 120;
int TargetY(int row) {
  return 50 + 80 * row;
}

TEST_F(WebPolicyTest, NewWindowsGoToTheDesktopsWebBrowserAfterAClickOnly) {
  FixtureDesktop desktop;
  const std::string browser = desktop.AddRecorder(desktop.Root() + "/bin/browser");
  desktop.AddDesktopFile(desktop.DataHome(), "browser.desktop", browser + " --new-window %u");
  desktop.SetDefault("browser.desktop");
  const std::string page = SiteBase() + "/hostile/new-window.html";
  Load(page);
  struct Case {
    const char* what;
    int row;
    const char* via;
  };
  for (const Case& c : {Case{"a link to a new window", 0, "link"}, Case{"window.open", 1, "open"},
                        Case{"a form posted to a new window", 2, "form"},
                        Case{"five windows in one click", 3, "burst0"}}) {
    SCOPED_TRACE(c.what);
    desktop.ClearRecord();
    Pump(milliseconds(1100));  // the last start is more than a second ago
    AddressWatch addresses(View());
    ClickInView(ViewWidget(), kTargetX, TargetY(c.row));
    EXPECT_EQ(
        desktop.AwaitRecorded(),
        (std::vector<std::string>{browser, SiteBase() + "/hostile/opened.html?via=" + c.via}));
    EXPECT_EQ(addresses.seen, std::vector<std::string>{page});
  }
  EXPECT_FALSE(Requested("/hostile/opened.html")) << "a new window opened inside the client";

  desktop.ClearRecord();
  // One outside start a second: the limit is a span of time.
  Pump(milliseconds(1100));
  const std::size_t mark = Mark();
  Load(page + "?unasked");
  ASSERT_TRUE(AwaitReport("new-window", "unasked-done", mark));
  // Nothing may start: nothing to wait for.
  Pump(milliseconds(500));
  EXPECT_TRUE(desktop.Recorded().empty()) << "started without a click: " << desktop.Recorded()[1];
  EXPECT_FALSE(Requested("/hostile/opened.html")) << "a new window opened inside the client";
}

TEST_F(WebPolicyTest, LinksToOtherProgramsReachTheirHandlersAndTheViewStaysOnItsPage) {
  FixtureDesktop desktop;
  const std::string mail = desktop.AddRecorder(desktop.Root() + "/bin/mail");
  const std::string phone = desktop.AddRecorder(desktop.Root() + "/bin/phone");
  const std::string browser = desktop.AddRecorder(desktop.Root() + "/bin/browser");
  desktop.AddDesktopFile(desktop.DataHome(), "mail.desktop", mail + " --compose %u");
  desktop.AddDesktopFile(desktop.DataHome(), "phone.desktop", phone + " %u");
  desktop.AddDesktopFile(desktop.DataHome(), "browser.desktop", browser + " %u");
  desktop.SetDefaults({{"x-scheme-handler/http", "browser.desktop"},
                       {"x-scheme-handler/mailto", "mail.desktop"},
                       {"x-scheme-handler/tel", "phone.desktop"}});
  const std::string page = SiteBase() + "/hostile/links.html";
  Load(page);
  struct Case {
    const char* what;
    int row;
    std::vector<std::string> started;
  };
  const std::vector<Case> cases = {
      {"a mail link", 0, {mail, "mailto:marlow@velvetden.example?subject=Hello"}},
      {"a phone link", 1, {phone, "tel:+15550100"}},
      {"a local file", 2, {}},
      {"a scheme nothing handles", 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    desktop.ClearRecord();
    // One outside start a second: the limit is a span of time.
    Pump(milliseconds(1100));
    AddressWatch addresses(View());
    ClickInView(ViewWidget(), kTargetX, TargetY(c.row));
    if (c.started.empty()) {
      // Nothing may start: nothing to wait for.
      Pump(milliseconds(800));
      EXPECT_EQ(desktop.Recorded(), c.started);
    } else {
      EXPECT_EQ(desktop.AwaitRecorded(), c.started);
    }
    // The guard would see no change: no error page, no "URL can't be shown".
    EXPECT_EQ(addresses.seen, std::vector<std::string>{page});
    EXPECT_STREQ(webkit_web_view_get_title(Widget()), "Links");
    EXPECT_EQ(failedLoads, 0);
  }

  desktop.ClearRecord();
  // One outside start a second: the limit is a span of time.
  Pump(milliseconds(1100));
  const std::size_t mark = Mark();
  Load(page + "?unasked");
  ASSERT_TRUE(AwaitReport("links", "unasked-done", mark));
  // Nothing may start: nothing to wait for.
  Pump(milliseconds(400));
  EXPECT_TRUE(desktop.Recorded().empty()) << "started without a click: " << desktop.Recorded()[0];
  EXPECT_EQ(View().LocationURL(), page + "?unasked");
}

TEST_F(WebPolicyTest, DownloadsWithoutAClickAreRefusedAndNothingIsWrittenOrRemoved) {
  // The test's HOME (set for this test program alone) is where the engine would save downloads,
  // straight or in its Downloads folder.
  const std::string home = g_get_home_dir();
  ASSERT_NE(home.find("web-policy-home"), std::string::npos) << home;
  Write(home + "/Downloads/notes.txt", "the user's own notes\n");
  Write(home + "/notes.txt", "the user's other notes\n");
  const std::map<std::string, std::string> before = FilesBelow(home);
  const std::string page = SiteBase() + "/hostile/downloads.html";

  for (const char* way : {"iframe", "attribute", "blob", "parent", "binary"}) {
    SCOPED_TRACE(way);
    const std::size_t mark = Mark();
    Load(page + "?" + way);
    ASSERT_TRUE(AwaitReport("download", way, mark));
    // No file may appear: nothing to wait for.
    Pump(milliseconds(500));
    EXPECT_EQ(FilesBelow(home), before);
  }
  {
    SCOPED_TRACE("the client's own navigation to an attachment");
    View().Navigate(SiteBase() + "/attachment?name=notes.txt");
    EXPECT_TRUE(site_->WaitFor("GET /attachment?name=notes.txt"));
    // No file may appear: nothing to wait for.
    Pump(milliseconds(800));
    EXPECT_EQ(FilesBelow(home), before);
  }
  // A clicked download of the site's asks where to save it: save_test.cpp.
}

TEST_F(WebPolicyTest, PermissionsAreRefusedAndNotificationsGrantedToTheChatSiteAlone) {
  struct Case {
    std::string origin;
    const char* notifications;
  };
  for (const Case& c : {Case{SiteBase(), "granted"}, Case{OtherOrigin(), "denied"}}) {
    SCOPED_TRACE(c.origin);
    // Something on the clipboard that the page has not put there itself.
    gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), "the user's clipboard", -1);
    Load(c.origin + "/hostile/permissions.html");
    const std::size_t mark = Mark();
    ClickInView(ViewWidget(), kTargetX, TargetY(0));
    const std::vector<std::string> asked = {"pointerlock", "location", "media", "clipboard",
                                            "notifications"};
    EXPECT_TRUE(PumpUntil([&] {
      std::map<std::string, std::string> reports = Reports(mark);
      return std::all_of(asked.begin(), asked.end(),
                         [&](const std::string& what) { return reports.count(what) == 1; });
    })) << "not every request was answered";
    std::map<std::string, std::string> reports = Reports(mark);
    EXPECT_EQ(reports["pointerlock"], "refused");
    for (const char* what : {"location", "media", "clipboard"}) {
      EXPECT_NE(reports[what], "granted") << what;
    }
    EXPECT_EQ(reports["notifications"], c.notifications);
  }
}

TEST_F(WebPolicyTest, TheChatSitesNotificationsReachTheDesktopsNotificationService) {
  NotificationService service(OutputDir() + "/notifications-" + std::to_string(getpid()));
  ASSERT_TRUE(service.Ready()) << "the fake notification service did not start";
  // Summary and body of every notification shown: what the user reads.
  auto notified = [&] {
    std::vector<std::string> shown;
    for (const auto& call : service.Notifies()) shown.push_back(call.summary + "\t" + call.body);
    return shown;
  };

  std::size_t mark = Mark();
  View().Navigate(SiteBase() + "/hostile/notify.html");
  ASSERT_TRUE(PumpUntil([&] { return !notified().empty(); }))
      << "no notification reached the service; the page said: permission "
      << Reports(mark)["permission"];
  // The page's text as it is, not as markup.
  EXPECT_EQ(notified(),
            std::vector<std::string>{"Den notice\tFrom &lt;b&gt;the&lt;/b&gt; site &amp; friends"});

  mark = Mark();
  View().Navigate(OtherOrigin() + "/hostile/notify.html");
  EXPECT_TRUE(AwaitReport("asked", "denied", mark));
  // No second notification may show: nothing to wait for.
  Pump(milliseconds(500));
  EXPECT_EQ(notified().size(), 1u) << "another origin's notification was shown";
}

TEST_F(WebPolicyTest, ARoomPageNotifiesOfNewLinesOnlyWhileNotLookedAt) {
  NotificationService service(OutputDir() + "/room-notifications-" + std::to_string(getpid()));
  ASSERT_TRUE(service.Ready()) << "the fake notification service did not start";
  // Summary and body of every notification shown: what the user reads.
  auto shownNow = [&] {
    std::vector<std::string> shown;
    for (const auto& call : service.Notifies()) shown.push_back(call.summary + "\t" + call.body);
    return shown;
  };
  GtkWidget* window = face.WindowWidget(*form_);
  gtk_window_present(GTK_WINDOW(window));
  ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == XidOf(window); }, seconds(5)))
      << "the test window has not the focus";
  Load(SiteBase() + "/westside/");
  ASSERT_TRUE(site_->WaitFor("GET /chat/westside/events?after=0", seconds(10)));
  // Looked at: shown, in the active window, with the keyboard focus.
  gtk_widget_grab_focus(ViewWidget());
  ASSERT_TRUE(PumpUntil([&] { return gtk_widget_has_focus(ViewWidget()); }, seconds(5)));

  httplib::Client site("127.0.0.1", SitePort());
  auto say = [&](const std::string& text) {
    auto answer =
        site.Post("/chat/westside/lines", httplib::Params{{"name", "Ann"}, {"text", text}});
    return answer && answer->status == 204;
  };
  ASSERT_TRUE(say("while you look"));
  // The line reaches the page within a few milliseconds; whether it was kept quiet about shows
  // nowhere: nothing to wait for.
  Pump(milliseconds(500));

  // Another window in front, as when the user types in a second chat window: the room page is no
  // longer looked at.
  runtime::FormLayout layout;
  layout.className = "front";
  layout.caption = "front";
  layout.clientWidth = 200 * 15;
  layout.clientHeight = 100 * 15;
  TestForm front(runtime, std::move(layout));
  front.Show();
  GtkWidget* frontWindow = face.WindowWidget(front);
  ASSERT_TRUE(WaitShown(frontWindow));
  gtk_window_present(GTK_WINDOW(frontWindow));
  ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == XidOf(frontWindow); }, seconds(5)))
      << "the other window did not come to the front";
  // The page learns of it in its own time: a line every half second until one is told of.
  bool told = false;
  for (int said = 1; said <= 20 && !told; ++said) {
    ASSERT_TRUE(say("while you are away " + std::to_string(said)));
    told = PumpUntil([&] { return !shownNow().empty(); }, milliseconds(500));
  }
  EXPECT_TRUE(told) << "no line was told of while another window was in front";
  const std::vector<std::string> shown = shownNow();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front().rfind("Ann in Westside\twhile you are away ", 0), 0u) << shown.front();
  for (const std::string& notice : shown)
    EXPECT_EQ(notice.find("while you look"), std::string::npos) << "told of a line seen";
}

TEST_F(WebPolicyTest, APageThatLoopsOnDialogsShowsOneAtATimeAndIsStopped) {
  BoxWatch boxes;
  boxes.answerAfter = milliseconds(250);
  const std::size_t mark = Mark();
  View().Navigate(SiteBase() + "/hostile/alerts.html");
  // The page's loop runs to its end once it shows no more dialogs.
  ASSERT_TRUE(AwaitReport("alerts", "done", mark, seconds(20)))
      << boxes.seen.size() << " dialogs seen";
  // No further dialog may come: nothing to wait for.
  Pump(milliseconds(300));
  std::vector<std::string> texts;
  for (const BoxWatch::Box& box : boxes.seen) texts.push_back(box.text);
  EXPECT_EQ(texts,
            (std::vector<std::string>{"Alert number 1", "Alert number 2", "Alert number 3"}));
  EXPECT_EQ(boxes.mostAtOnce, 1u);
  // The window is no one's hostage: the client goes on to another page.
  Load(SiteBase() + "/rooms.html");
}

TEST_F(WebPolicyTest, AFrameOfAnotherOriginShowsNoDialogAndNoPageTakesTheWholeScreen) {
  BoxWatch boxes;
  report::Capture reports;
  std::size_t mark = Mark();
  Load(SiteBase() + "/hostile/foreign-prompt.html");
  // Both asks are answered without a dialog: no text typed goes to the frame.
  ASSERT_TRUE(AwaitReport("foreign-prompt", "null-null", mark))
      << "the frame said " << Reports(mark)["foreign-prompt"];
  EXPECT_TRUE(boxes.seen.empty()) << "a dialog showed: " << boxes.seen.front().text;
  EXPECT_TRUE(Said(reports, "a frame of " + OtherOrigin())) << "the refusal was not reported";

  // After the user's click, a page asks for the whole screen.
  mark = Mark();
  Load(SiteBase() + "/hostile/fullscreen.html");
  ASSERT_TRUE(AwaitReport("fullscreen-page", "ready", mark));
  ClickInView(ViewWidget(), 200, 200);
  ASSERT_TRUE(PumpUntil([&] { return !Reports(mark)["fullscreen"].empty(); }))
      << "the click did not reach the page";
  EXPECT_NE(Reports(mark)["fullscreen"], "entered");
  GdkWindow* window = gtk_widget_get_window(face.WindowWidget(*form_));
  EXPECT_EQ(gdk_window_get_state(window) & GDK_WINDOW_STATE_FULLSCREEN, 0);
}

// The client's sign-in dialogs as the user meets them, answered with the credentials typed and
// Return, or with Escape.
class SignInWatch : public DialogWatch {
 public:
  struct Dialog {
    std::string title;
    std::vector<std::string> texts;  // the labels, in order
    bool modal = false;
    bool hasUserAndPassword = false;
  };

  SignInWatch() { answerAfter = milliseconds(200); }

  std::vector<Dialog> seen;
  // Typed into the dialog; empty user: the dialog is cancelled.
  std::string user, password;

 private:
  static void Collect(GtkWidget* widget, Dialog& dialog) {
    if (GTK_IS_LABEL(widget)) dialog.texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    const std::string name = gtk_widget_get_name(widget);
    if (GTK_IS_ENTRY(widget) && (name == "user-name" || name == "password"))
      dialog.hasUserAndPassword = true;
    if (GTK_IS_CONTAINER(widget)) {
      gtk_container_forall(
          GTK_CONTAINER(widget),
          [](GtkWidget* child, gpointer d) { Collect(child, *static_cast<Dialog*>(d)); }, &dialog);
    }
  }

  bool Watches(GtkWidget* window) const override {
    const gchar* title = gtk_window_get_title(GTK_WINDOW(window));
    return GTK_IS_DIALOG(window) && title != nullptr && g_str_has_prefix(title, "Sign in to ");
  }
  void Seen(GtkWidget* window) override {
    Dialog dialog{gtk_window_get_title(GTK_WINDOW(window)),
                  {},
                  gtk_window_get_modal(GTK_WINDOW(window)) != FALSE,
                  false};
    Collect(window, dialog);
    seen.push_back(dialog);
  }
  void Answer() override {
    if (user.empty()) {
      Command({"xdotool", "key", "Escape"});
      return;
    }
    Command({"xdotool", "type", "--delay", "20", user});
    Command({"xdotool", "key", "Tab"});
    Command({"xdotool", "type", "--delay", "20", password});
    Command({"xdotool", "key", "Return"});
  }
};

bool Contains(const std::vector<std::string>& texts, const std::string& part) {
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

// Lines of the site's log that say credentials reached it, for the given host name.
std::size_t AuthorizedFor(const std::vector<std::string>& requests, const std::string& host) {
  return std::count_if(requests.begin(), requests.end(), [&](const std::string& line) {
    return line.rfind("AUTHORIZED " + host + ":", 0) == 0;
  });
}

TEST_F(WebPolicyTest, TheSitesSignInIsTheClientsOwnDialogAndTypingTheCredentialsGetsThePage) {
  SignInWatch watch;
  watch.user = "ann";
  watch.password = "velvet";
  View().Navigate(SiteBase() + "/sign-in/members/page");
  ASSERT_TRUE(
      PumpUntil([&] { return g_strcmp0(webkit_web_view_get_title(Widget()), "Signed in") == 0; },
                seconds(15)))
      << watch.seen.size() << " sign-in dialogs seen; the page is "
      << webkit_web_view_get_title(Widget()) << " at " << View().LocationURL() << "; "
      << testing::PrintToString(site_->Requests());
  ASSERT_EQ(watch.seen.size(), 1u);
  const SignInWatch::Dialog& dialog = watch.seen.front();
  const std::string origin = SiteBase();
  EXPECT_EQ(dialog.title, "Sign in to " + origin);
  EXPECT_TRUE(dialog.modal);
  EXPECT_TRUE(dialog.hasUserAndPassword);
  EXPECT_TRUE(Contains(dialog.texts, origin + " asks you to sign in"));
  // The server's text is shown as the site's words.
  EXPECT_TRUE(Contains(dialog.texts, "The site says: \u201cVelvetDen members\u201d"));
  // Nothing offers to keep the password.
  EXPECT_FALSE(Contains(dialog.texts, "emember"));
  EXPECT_EQ(AuthorizedFor(site_->Requests(), "127.0.0.1"), 1u);
}

TEST_F(WebPolicyTest, AFrameOfAnotherOriginGetsNoSignInAndItsServerNoCredentials) {
  SignInWatch watch;
  watch.user = "ann";
  watch.password = "velvet";
  report::Capture reports;
  const std::size_t mark = Mark();
  Load(SiteBase() + "/hostile/foreign-sign-in.html");
  ASSERT_TRUE(AwaitReport("foreign-sign-in", "loaded", mark));
  EXPECT_TRUE(watch.seen.empty()) << "a dialog showed: " << watch.seen.front().title;
  EXPECT_TRUE(Requested("/sign-in/foreign")) << "the frame never asked";
  EXPECT_EQ(AuthorizedFor(site_->Requests(), "localhost"), 0u);
  EXPECT_TRUE(Said(reports, OtherOrigin() + " asked " + SiteBase() +
                                "/hostile/foreign-sign-in.html to sign in; refused"));
}

TEST_F(WebPolicyTest, TenFramesAskingToSignInGetThreeDialogsOneAtATime) {
  SignInWatch watch;  // the user cancels each
  const std::size_t mark = Mark();
  View().Navigate(SiteBase() + "/hostile/sign-in-frames.html");
  ASSERT_TRUE(AwaitReport("sign-in-frames", "done", mark, seconds(30)))
      << watch.seen.size() << " sign-in dialogs seen";
  // No further dialog may come: nothing to wait for.
  Pump(milliseconds(300));
  EXPECT_EQ(watch.seen.size(), 3u);
  EXPECT_EQ(watch.mostAtOnce, 1u);
  // Another page starts afresh.
  Load(SiteBase() + "/rooms.html");
  View().Navigate(SiteBase() + "/sign-in/again/page");
  EXPECT_TRUE(PumpUntil([&] { return watch.seen.size() == 4; }, seconds(10)));
}

TEST_F(WebPolicyTest, PrintingIsRefused) {
  // Every window that comes up meanwhile, closed again so that none holds up the test.
  struct Watch {
    GList* before = gtk_window_list_toplevels();
    std::vector<std::string> appeared;
  } watch;
  guint source = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        GList* tops = gtk_window_list_toplevels();
        for (GList* l = tops; l != nullptr; l = l->next) {
          if (g_list_find(w->before, l->data) != nullptr ||
              !gtk_widget_get_mapped(GTK_WIDGET(l->data))) {
            continue;
          }
          w->appeared.emplace_back(G_OBJECT_TYPE_NAME(l->data));
          if (GTK_IS_DIALOG(l->data)) {
            gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_CANCEL);
          } else {
            gtk_widget_hide(GTK_WIDGET(l->data));
          }
        }
        g_list_free(tops);
        return G_SOURCE_CONTINUE;
      },
      &watch);
  const std::size_t mark = Mark();
  View().Navigate(SiteBase() + "/hostile/print.html");
  EXPECT_TRUE(AwaitReport("print", "asked", mark));
  // No print window may appear: nothing to wait for.
  Pump(milliseconds(500));
  g_source_remove(source);
  g_list_free(watch.before);
  EXPECT_TRUE(watch.appeared.empty()) << watch.appeared.front();
}

TEST_F(WebPolicyTest, AFailedLoadShowsTheClientsPageAtTheFailingAddress) {
  const int closedPort = SitePort() + 1;
  struct Case {
    const char* what;
    std::string address;
  };
  for (const Case& c :
       {Case{"a refused connection", "http://127.0.0.1:" + std::to_string(closedPort) + "/"},
        Case{"a name that does not resolve", "http://nowhere.invalid/"}}) {
    SCOPED_TRACE(c.what);
    AddressWatch addresses(View());
    View().Navigate(c.address);
    EXPECT_TRUE(PumpUntil(
        [&] {
          return !webkit_web_view_is_loading(Widget()) &&
                 g_strcmp0(webkit_web_view_get_title(Widget()), "The page could not be loaded") ==
                     0;
        },
        seconds(10)));
    EXPECT_EQ(addresses.seen, std::vector<std::string>{c.address});
  }
}

}  // namespace
