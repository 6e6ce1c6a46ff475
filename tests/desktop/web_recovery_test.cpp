// The chat window's views against what a page or the engine's processes do to them, on the real
// window with its navigation guard: a web process that ends is replaced and the page reloaded,
// without a false warning; one that ends again and again is not reloaded in a loop; a page that
// keeps its web process busy cannot hold the view; a failed load shows a page of the client's own
// at the failing address, readable in the part of the view the window shows.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "box_watch.h"
#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "forms/config.h"
#include "forms/project.h"
#include "program_in_process.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// Ends every web process of this program at once, as a crash or the kernel's OOM killer would.
std::vector<pid_t> KillWebProcesses() {
  std::vector<pid_t> killed = EngineProcesses(getpid(), kWebProcess);
  for (pid_t pid : killed) kill(pid, SIGKILL);
  return killed;
}

// The points of a colour in a picture of a widget, left of a column: how many, and their bounds.
struct Patch {
  int count = 0;
  GdkRectangle bounds{0, 0, 0, 0};
};
Patch Find(const Snapshot& shot, runtime::Color colour, int tolerance, int width) {
  Patch patch;
  int left = width, top = shot.height, right = -1, bottom = -1;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < std::min(width, shot.width); ++x) {
      if (!Near(shot.At(x, y), colour, tolerance)) continue;
      ++patch.count;
      left = std::min(left, x);
      top = std::min(top, y);
      right = std::max(right, x);
      bottom = std::max(bottom, y);
    }
  }
  if (patch.count > 0) patch.bounds = {left, top, right - left + 1, bottom - top + 1};
  return patch;
}

class Recovery : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site_ = new Site;
    runtime_ = StartWithTheChatUncovered();
  }
  static void TearDownTestSuite() {
    delete runtime_;
    delete site_;
  }

  void SetUp() override {
    ASSERT_TRUE(WaitShown(Top()));
    if (site_ == nullptr) site_ = new Site;
    GoHome();
  }

  desktop::DesktopFace& face = TheFace();
  runtime::Form& browser = *runtime_->Loaded("browser").front();
  runtime::WebBrowser& Chat() { return browser.Get<runtime::WebBrowser>("chat"); }
  runtime::WebBrowser& Donation() { return browser.Get<runtime::WebBrowser>("paypal"); }
  runtime::Timer& Guard(const char* timer) { return browser.Get<runtime::Timer>(timer); }

  GtkWidget* Top() { return face.WindowWidget(browser); }
  GtkWidget* Client() { return gtk_bin_get_child(GTK_BIN(Top())); }
  WebKitWebView* ChatView() { return WEBKIT_WEB_VIEW(face.InnerWidget(Chat())); }
  WebKitWebView* DonationView() { return WEBKIT_WEB_VIEW(face.InnerWidget(Donation())); }
  std::string Title(WebKitWebView* view) {
    const gchar* title = webkit_web_view_get_title(view);
    return title != nullptr ? title : "";
  }
  bool ShowsDonation() {
    return !webkit_web_view_is_loading(DonationView()) &&
           Title(DonationView()) == "Donate to VelvetDen";
  }
  bool ShowsHome() {
    return Chat().LocationURL() == velvetden::site::Home() &&
           !webkit_web_view_is_loading(ChatView()) && Title(ChatView()) == "VelvetDen";
  }
  void GoHome() {
    Chat().Navigate(velvetden::site::Home());
    ASSERT_TRUE(PumpUntil([&] { return ShowsHome(); })) << Chat().LocationURL();
  }
  static gint64 Since(gint64 start) { return (g_get_monotonic_time() - start) / 1000; }

  static Site* site_;
  static runtime::Runtime* runtime_;
};

Site* Recovery::site_ = nullptr;
runtime::Runtime* Recovery::runtime_ = nullptr;

TEST_F(Recovery, EndedWebProcessesAreReplacedAndTheirPagesReloadedWithoutAWarning) {
  const std::string donation = Donation().LocationURL();
  ASSERT_TRUE(PumpUntil([&] { return !webkit_web_view_is_loading(DonationView()); }));
  ASSERT_EQ(Title(DonationView()), "Donate to VelvetDen") << donation;
  BoxWatch boxes;
  AddressWatch chatAddresses(Chat());
  AddressWatch donationAddresses(Donation());
  const int homes = site_->Count("GET /");

  const gint64 start = g_get_monotonic_time();
  const std::vector<pid_t> killed = KillWebProcesses();
  ASSERT_GE(killed.size(), 2u) << "the chat view and the donation view each have one";
  EXPECT_TRUE(PumpUntil([&] { return site_->Count("GET /") > homes; }, seconds(3)))
      << "the chat page was not asked for again";
  EXPECT_LT(Since(start), 1500) << "ms until the chat page was asked for again";
  EXPECT_TRUE(PumpUntil([&] { return ShowsHome(); }));
  EXPECT_TRUE(PumpUntil([&] { return ShowsDonation(); })) << "the donation view came back";
  Pump(milliseconds(800));  // long enough for the guard to warn, were there reason to

  EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text;
  EXPECT_EQ(chatAddresses.seen, std::vector<std::string>{velvetden::site::Home()});
  EXPECT_EQ(donationAddresses.seen, std::vector<std::string>{donation});
  for (pid_t pid : killed) EXPECT_FALSE(Alive(pid));
  EXPECT_FALSE(EngineProcesses(getpid(), kWebProcess).empty());

  // The guard keeps watching the reloaded view.
  Chat().Navigate(velvetden::SiteBase() + "/elsewhere.html");
  ASSERT_TRUE(PumpUntil([&] { return !boxes.seen.empty(); })) << "no warning";
  EXPECT_EQ(boxes.seen.front().text, kGuardWarning);
  EXPECT_TRUE(PumpUntil([&] { return ShowsHome(); }));
}

TEST_F(Recovery, AWebProcessThatEndsAgainAndAgainIsNotReloadedInALoop) {
  BoxWatch boxes;
  AddressWatch chatAddresses(Chat());
  // Each time the views have been reloaded in new processes, those end again at once. (Not
  // sooner: a web process that ends while the engine still starts it ends the program.)
  for (int end = 1; end <= 3; ++end) {
    SCOPED_TRACE(end);
    const int homes = site_->Count("GET /");
    ASSERT_TRUE(PumpUntil(
        [&] {
          return !webkit_web_view_is_loading(ChatView()) &&
                 !webkit_web_view_is_loading(DonationView());
        },
        seconds(6)));
    KillWebProcesses();
    if (end < 3) {
      ASSERT_TRUE(PumpUntil([&] { return site_->Count("GET /") > homes; }, seconds(6)));
    }
  }
  ASSERT_TRUE(
      PumpUntil([&] { return Title(ChatView()) == "The chat could not be shown"; }, seconds(5)));
  const int homes = site_->Count("GET /");
  // It must not reload again by itself: longer than its back-off, nothing to wait for.
  Pump(milliseconds(2500));
  EXPECT_EQ(site_->Count("GET /"), homes) << "reloaded again by itself";
  EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text;
  EXPECT_EQ(chatAddresses.seen, std::vector<std::string>{velvetden::site::Home()});
  Command({"import", "-window", "root", OutputDir() + "/recovery-not-shown.png"});
}

// Chooses an item of the popup menu once the menu is up.
class MenuChoice {
 public:
  explicit MenuChoice(std::string label) : label_(std::move(label)) {
    source_ = g_timeout_add(50, Look, this);
  }
  ~MenuChoice() { g_source_remove(source_); }
  MenuChoice(const MenuChoice&) = delete;
  MenuChoice& operator=(const MenuChoice&) = delete;
  gint64 chosenAt = 0;

 private:
  static gboolean Look(gpointer data) {
    auto* self = static_cast<MenuChoice*>(data);
    if (self->chosenAt != 0) return G_SOURCE_CONTINUE;
    for (GtkWidget* item : OpenMenuItems()) {
      if (ItemText(item) != self->label_) continue;
      ClickMiddleOf(item);
      self->chosenAt = g_get_monotonic_time();
    }
    return G_SOURCE_CONTINUE;
  }
  std::string label_;
  guint source_ = 0;
};

TEST_F(Recovery, APageThatKeepsItsWebProcessBusyCannotHoldTheView) {
  const std::string busy = velvetden::SiteBase() + "/hostile/busy.html";
  {
    SCOPED_TRACE("the guard sends the view home");
    BoxWatch boxes;
    Chat().Navigate(busy);
    ASSERT_TRUE(site_->WaitFor("GET /hostile/busy.html"));
    ASSERT_TRUE(PumpUntil([&] { return boxes.lastAnswered != 0; })) << "no warning";
    const gint64 answered = boxes.lastAnswered;
    EXPECT_TRUE(PumpUntil([&] { return ShowsHome(); }, seconds(6)));
    EXPECT_LT(Since(answered), 3000) << "ms from the warning's answer to the view at home";
    EXPECT_EQ(boxes.seen.size(), 1u);
  }
  {
    SCOPED_TRACE("a choice from the menu");
    // The guard would send the view home by itself: it rests while the menu is used.
    Guard("Timer4").Enabled(false);
    Guard("Timer3").Enabled(false);
    const int requests = site_->Count("GET /hostile/busy.html");
    Chat().Navigate(busy);
    ASSERT_TRUE(PumpUntil([&] { return site_->Count("GET /hostile/busy.html") > requests; }));
    // The page's busy loop starts in the web process: nothing to observe from here.
    Pump(milliseconds(500));
    MenuChoice choice("VelvetDen");
    // A right click on the side panel itself brings up the window's menu: in the strip above its
    // "Menu" frame, where none of the panel's controls lies.
    GdkRectangle panel = ScreenRect(face.ControlWidget(browser.Get<runtime::Frame>("Frame2")));
    GdkRectangle menuFrame = ScreenRect(face.ControlWidget(browser.Get<runtime::Frame>("Frame5")));
    ClickAt(panel.x + panel.width / 2, (panel.y + menuFrame.y) / 2, 3);
    ASSERT_TRUE(PumpUntil([&] { return choice.chosenAt != 0; }, seconds(5))) << "no menu";
    EXPECT_TRUE(PumpUntil([&] { return ShowsHome(); }, seconds(6)));
    EXPECT_LT(Since(choice.chosenAt), 3000) << "ms from the choice to the view at home";
    Guard("Timer4").Enabled(true);
  }
}

TEST_F(Recovery, AFailedLoadShowsTheClientsPageInTheVisiblePartAtTheFailingAddress) {
  BoxWatch boxes;
  AddressWatch chatAddresses(Chat());
  delete site_;  // the chat site is down
  site_ = nullptr;
  Chat().Navigate(velvetden::site::Home());
  ASSERT_TRUE(
      PumpUntil([&] { return Title(ChatView()) == "The page could not be loaded"; }, seconds(5)));
  // The error page is drawn for the picture: the screen gives no sign of it.
  Pump(milliseconds(500));
  Command({"import", "-window", "root", OutputDir() + "/recovery-error-page.png"});

  // The view's left strip and top edge lie outside the window, the side panel over its right
  // part: what the page says lies in between, clear of the edges, none of it cut off.
  const int panel = ScreenRect(face.ControlWidget(browser.Get<runtime::Frame>("Frame2"))).x -
                    ScreenRect(Client()).x;
  Snapshot shot(Client());
  const Patch text = Find(shot, 0xEEEEEE, 40, panel);
  const Patch link = Find(shot, 0x6BD8FF, 40, panel);  // #ffd86b as 0x00BBGGRR
  ASSERT_GT(text.count, 200) << "no text on the screen";
  ASSERT_GT(link.count, 20) << "no reload link on the screen";
  for (const Patch& patch : {text, link}) {
    EXPECT_GE(patch.bounds.x, 8);
    EXPECT_GE(patch.bounds.y, 8);
    EXPECT_LE(patch.bounds.x + patch.bounds.width, panel - 8);
    EXPECT_LE(patch.bounds.y + patch.bounds.height, shot.height - 8);
  }
  EXPECT_EQ(Chat().LocationURL(), velvetden::site::Home());

  // The site is back; the user follows the link. (It lies in the page, which has no control
  // names: it is found by its colour.)
  site_ = new Site;
  GdkRectangle client = ScreenRect(Client());
  ClickAt(client.x + link.bounds.x + link.bounds.width / 2,
          client.y + link.bounds.y + link.bounds.height / 2);
  EXPECT_TRUE(site_->WaitFor("GET /", seconds(5)));
  EXPECT_TRUE(PumpUntil([&] { return ShowsHome(); }));
  // No box and no further address may come: nothing to wait for.
  Pump(milliseconds(300));
  EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text;
  EXPECT_EQ(chatAddresses.seen, std::vector<std::string>{velvetden::site::Home()});
}

// The engine reports no end of its network process to the client (the WebKitGTK 4.1 API has no
// signal for it): it starts a new one for the next load, and the views keep their pages meanwhile.
TEST_F(Recovery, AnEndedNetworkProcessIsReplacedAndTheViewsGoOn) {
  BoxWatch boxes;
  AddressWatch chatAddresses(Chat());
  const std::vector<pid_t> network = EngineProcesses(getpid(), kNetworkProcess);
  ASSERT_EQ(network.size(), 1u);
  kill(network.front(), SIGKILL);
  // The chat page must stay as it is: nothing to wait for.
  Pump(milliseconds(800));
  EXPECT_TRUE(ShowsHome());

  Chat().Navigate(velvetden::site::Westside());
  EXPECT_TRUE(site_->WaitFor("GET /westside/", seconds(5)));
  EXPECT_TRUE(PumpUntil([&] {
    return Chat().LocationURL() == velvetden::site::Westside() &&
           !webkit_web_view_is_loading(ChatView()) && Title(ChatView()) == "Westside - VelvetDen";
  }));
  const std::vector<pid_t> now = EngineProcesses(getpid(), kNetworkProcess);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_NE(now.front(), network.front());
  // No box and no further address may come: nothing to wait for.
  Pump(milliseconds(300));
  EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text;
  EXPECT_EQ(chatAddresses.seen,
            (std::vector<std::string>{velvetden::site::Home(), velvetden::site::Westside()}));
}

}  // namespace
