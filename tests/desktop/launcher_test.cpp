// The side panel's outside addresses, clicked on the real chat window, reaching the browser that
// a fixture desktop names as its default: what is started, with what, and when nothing is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "fixture_desktop.h"
#include "forms/config.h"
#include "forms/project.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The chat window, started once with the real handlers and uncovered, for every test here.
runtime::Form& ChatWindow() {
  static runtime::Form* browser = [] {
    auto* runtime =
        new runtime::Runtime(TheFace().Faces(), "VelvetDen");  // lives as long as the face
    runtime->Start(velvetden::MakeProject().startup);
    runtime::Form& main = *runtime->Loaded("browser").front();
    EXPECT_TRUE(WaitShown(TheFace().WindowWidget(main)));
    // The splash panel covers the side panel until a room is chosen.
    main.Get<runtime::Frame>("box").Visible(false);
    // The uncovered side panel draws itself; no one pixel tells when it has.
    Pump(milliseconds(300));
    return &main;
  }();
  return *browser;
}

// What the user does on the side panel.
enum class Action { Marlow, Wick, GoNowDrumlin, RadioLive };

void Do(Action action) {
  runtime::Form& browser = ChatWindow();
  desktop::DesktopFace& face = TheFace();
  runtime::Control* target = nullptr;
  switch (action) {
    case Action::Marlow:
      target = browser.Find("Label4");
      break;
    case Action::Wick:
      target = browser.Find("Label7");
      break;
    case Action::GoNowDrumlin: {
      // The chooser takes the entry as a choice from its list does; then "Go Now!".
      auto& chooser = browser.Get<runtime::ComboBox>("Combo1");
      GtkWidget* combo = face.InnerWidget(chooser);
      ASSERT_TRUE(GTK_IS_COMBO_BOX(combo));
      gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 1);
      PumpUntil([&] { return chooser.Text() == "Drumlin KX7"; }, seconds(2));
      ASSERT_EQ(chooser.Text(), "Drumlin KX7");
      target = browser.Find("Label2");
      break;
    }
    case Action::RadioLive:
      target = browser.Find("Command3");
      break;
  }
  ASSERT_NE(target, nullptr);
  GtkWidget* widget = face.ControlWidget(*target);
  ASSERT_TRUE(gtk_widget_get_mapped(widget)) << "the control is not on the screen";
  GdkRectangle rect = ScreenRect(widget);
  // A move to where the pointer already is waits in vain for it to move: come from aside.
  MoveTo(rect.x + 1, rect.y + 1);
  ClickAt(rect.x + rect.width / 2, rect.y + rect.height / 2);
}

std::string AddressOf(Action action) {
  switch (action) {
    case Action::Marlow:
      return velvetden::contacts::kSenior1;
    case Action::Wick:
      return velvetden::contacts::kAdmin1;
    case Action::GoNowDrumlin:
      return velvetden::kFanSites[1].page;
    case Action::RadioLive:
      return velvetden::kRadioPage;
  }
  return "";
}

class LauncherTest : public ::testing::Test {
 protected:
  void SetUp() override { ChatWindow(); }
};

TEST_F(LauncherTest, EachKindOfDefaultEntryStartsItsProgramWithTheAddressAlone) {
  struct Case {
    const char* what;
    // The recorder's path below the fixture's root, and the Exec line naming it ($R: the root).
    std::string recorder;
    std::string exec;
    bool inDataDirs;  // the desktop file lies in XDG_DATA_DIRS rather than XDG_DATA_HOME
    Action action;
  };
  const std::vector<Case> cases = {
      {"a plain entry", "bin/browser", "$R/bin/browser %u", false, Action::Marlow},
      {"a quoted path with spaces", "My Apps/web browser",
       "\"$R/My Apps/web browser\" --new-window %u", false, Action::GoNowDrumlin},
      {"an env wrapper", "bin/browser", "env MOZ_FIXTURE=1 LANG=C $R/bin/browser %u", true,
       Action::RadioLive},
      {"a flatpak entry", "data/flatpak/exports/bin/org.example.Browser",
       "flatpak run --branch=stable --arch=x86_64 org.example.Browser @@u %u @@", false,
       Action::Wick},
      {"a mail address goes to the web browser", "bin/browser", "$R/bin/browser %U", true,
       Action::Marlow},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDesktop desktop;
    const std::string program = desktop.AddRecorder(desktop.Root() + "/" + c.recorder);
    std::string exec = c.exec;
    for (std::size_t at; (at = exec.find("$R")) != std::string::npos;) {
      exec.replace(at, 2, desktop.Root());
    }
    desktop.AddDesktopFile(c.inDataDirs ? desktop.DataDir() : desktop.DataHome(), "fixture.desktop",
                           exec);
    desktop.SetDefault("fixture.desktop");
    Do(c.action);
    EXPECT_EQ(desktop.AwaitRecorded(), (std::vector<std::string>{program, AddressOf(c.action)}));
  }
}

TEST_F(LauncherTest, AChangedDefaultBrowserTakesEffectOnTheNextClick) {
  FixtureDesktop desktop;
  const std::string first = desktop.AddRecorder(desktop.Root() + "/bin/first");
  const std::string second = desktop.AddRecorder(desktop.Root() + "/bin/second");
  desktop.AddDesktopFile(desktop.DataHome(), "first.desktop", first + " %u");
  desktop.AddDesktopFile(desktop.DataHome(), "second.desktop", second + " %u");
  desktop.SetDefault("first.desktop");
  Do(Action::Marlow);
  EXPECT_EQ(desktop.AwaitRecorded(), (std::vector<std::string>{first, AddressOf(Action::Marlow)}));

  desktop.ClearRecord();
  desktop.SetDefault("second.desktop");
  Do(Action::RadioLive);
  EXPECT_EQ(desktop.AwaitRecorded(),
            (std::vector<std::string>{second, AddressOf(Action::RadioLive)}));
}

// A message box here would mean a click failed where it should do nothing.
int VisibleBoxes() {
  int count = 0;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l != nullptr; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      ++count;
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
    }
  }
  g_list_free(tops);
  return count;
}

TEST_F(LauncherTest, WithoutAUsableDefaultBrowserAClickDoesNothing) {
  struct Case {
    const char* what;
    const char* mimeapps;  // nullptr: no mimeapps.list at all
    const char* exec;      // nullptr: no desktop file; "$R" is the fixture's root
  };
  const std::vector<Case> cases = {
      {"no settings at all", nullptr, nullptr},
      {"a default without a desktop file", "gone.desktop", nullptr},
      {"a program that is not there", "fixture.desktop", "$R/bin/missing %u"},
      {"a command interpreter", "fixture.desktop", "sh -c '$R/bin/browser \"$1\"' sh %u"},
      {"an unexported flatpak", "fixture.desktop", "flatpak run org.example.Gone %u"},
      {"an unclosed quote", "fixture.desktop", "\"$R/bin/browser %u"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixtureDesktop desktop;
    desktop.AddRecorder(desktop.Root() + "/bin/browser");
    if (c.mimeapps != nullptr) desktop.SetDefault(c.mimeapps);
    if (c.exec != nullptr) {
      std::string exec = c.exec;
      for (std::size_t at; (at = exec.find("$R")) != std::string::npos;) {
        exec.replace(at, 2, desktop.Root());
      }
      desktop.AddDesktopFile(desktop.DataHome(), "fixture.desktop", exec);
    }
    Do(Action::Marlow);
    // Nothing may start and no box show: nothing to wait for.
    Pump(milliseconds(600));
    EXPECT_TRUE(desktop.Recorded().empty()) << desktop.Recorded().front();
    EXPECT_EQ(VisibleBoxes(), 0);
    EXPECT_TRUE(gtk_widget_get_visible(TheFace().WindowWidget(ChatWindow())));
  }
}

}  // namespace
