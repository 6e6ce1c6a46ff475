// The chat views' page zoom and the spelling checker, on the desktop face in the chat window's own
// layout: the zoom keys and Ctrl and the wheel in one chat view zoom every chat view of every
// window and never the donation view; the level is kept for the next start, which a copy of this
// program plays; a damaged settings file gives the defaults, is reported once, and stays until the
// level changes; a misspelled word in a page's text field offers guesses in the view's menu.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chat_layout.h"
#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "report/report.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;

// Set when this program runs as the client's next start (NextStart below); its value says what
// that start must find.
constexpr const char* kNextStart = "VELVETDEN_ZOOM_NEXT_START";

std::string SettingsFile() {
  return std::string(g_getenv("XDG_CONFIG_HOME")) + "/velvetden/settings";
}

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteText(const std::string& path, const std::string& text) {
  g_mkdir_with_parents(std::string(path, 0, path.rfind('/')).c_str(), 0700);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class ChatZoomTest : public ::testing::Test {
 protected:
  desktop::DesktopFace& face = TheFace();
  runtime::Runtime runtime{face.Faces(), "VelvetDen"};
  std::vector<std::unique_ptr<LayoutOnly>> windows;  // destroyed before the runtime
  int wheelTurns_ = 0;

  // A chat window as its layout makes it, the splash taken away, once its views are made.
  LayoutOnly& OpenWindow() {
    windows.push_back(std::make_unique<LayoutOnly>(runtime));
    LayoutOnly& form = *windows.back();
    form.Show();
    EXPECT_TRUE(WaitShown(face.WindowWidget(form)));
    form.Find("box")->Visible(false);
    EXPECT_TRUE(PumpUntil([&] {
      return WEBKIT_IS_WEB_VIEW(View(form, "chat")) && WEBKIT_IS_WEB_VIEW(View(form, "paypal"));
    }));
    return form;
  }
  GtkWidget* View(const runtime::Form& form, const char* name) {
    return face.InnerWidget(*form.Find(name));
  }
  // In percent.
  int Zoom(const runtime::Form& form, const char* name) {
    GtkWidget* view = View(form, name);
    if (!WEBKIT_IS_WEB_VIEW(view)) return -1;
    return static_cast<int>(webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(view)) * 100 + 0.5);
  }
  // Every window's chat view at the level, every donation view at its own size, as
  // "chat chat ... | paypal paypal ...".
  std::string Levels() {
    std::string chat;
    std::string paypal;
    for (const auto& form : windows) {
      chat += std::to_string(Zoom(*form, "chat")) + " ";
      paypal += " " + std::to_string(Zoom(*form, "paypal"));
    }
    return chat + "|" + paypal;
  }
  std::string All(int level) {
    std::string chat;
    std::string paypal;
    for (std::size_t i = 0; i < windows.size(); ++i) {
      chat += std::to_string(level) + " ";
      paypal += " 100";
    }
    return chat + "|" + paypal;
  }
  bool ReachesAll(int level) {
    return PumpUntil([&] { return Levels() == All(level); }, milliseconds(3000));
  }
  // The window active and its chat view holding the keyboard focus.
  void FocusChat(LayoutOnly& form) {
    form.Peer()->Present();
    gtk_widget_grab_focus(View(form, "chat"));
    EXPECT_TRUE(PumpUntil([&] {
      return ActiveWindow() == XidOf(face.WindowWidget(form)) &&
             gtk_widget_has_focus(View(form, "chat"));
    }));
  }
  // The wheel turned once over a window's chat view, the window on top; up: away from the user.
  void Wheel(LayoutOnly& form, bool up, const std::vector<std::string>& modifiers) {
    form.Peer()->Present();
    EXPECT_TRUE(PumpUntil([&] { return ActiveWindow() == XidOf(face.WindowWidget(form)); }));
    GdkRectangle client = ScreenRect(gtk_bin_get_child(GTK_BIN(face.WindowWidget(form))));
    // Each turn at another point: the pointer tool waits long for a move that goes nowhere.
    wheelTurns_ += 10;
    ClickAt(client.x + 300 + wheelTurns_, client.y + 300, up ? 4 : 5, modifiers);
  }
  // This program again, as the client's next start: it runs NextStart with `expect`.
  void StartNext(const std::string& expect) {
    windows.clear();
    gchar* self = g_file_read_link("/proc/self/exe", nullptr);
    int status = -1;
    std::string out =
        Command({"env", std::string(kNextStart) + "=" + expect, self, "--gtest_filter=NextStart.*"},
                &status);
    g_free(self);
    EXPECT_EQ(status, 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
  }
};

TEST_F(ChatZoomTest, KeysAndTheWheelZoomEveryChatWindowAndTheNextStartKeepsTheLevel) {
  std::remove(SettingsFile().c_str());
  LayoutOnly& first = OpenWindow();
  ASSERT_EQ(Levels(), All(100));
  FocusChat(first);
  PressKeys("ctrl+plus");
  EXPECT_TRUE(ReachesAll(110)) << Levels();

  // A further window ("Clone") opens at the level, and its keys zoom the first window too.
  LayoutOnly& second = OpenWindow();
  EXPECT_EQ(Levels(), All(110));
  FocusChat(second);
  struct KeyStep {
    const char* keys;
    int level;
  };
  for (const KeyStep& step : std::vector<KeyStep>{{"ctrl+equal", 125},
                                                  {"ctrl+KP_Add", 150},
                                                  {"ctrl+minus", 125},
                                                  {"ctrl+KP_Subtract", 110},
                                                  {"ctrl+0", 100},
                                                  {"ctrl+minus", 90},
                                                  {"ctrl+minus ctrl+minus ctrl+minus", 50},
                                                  {"ctrl+minus", 50}}) {
    PressKeys(step.keys);
    EXPECT_TRUE(ReachesAll(step.level)) << step.keys << ": " << Levels();
  }
  PressKeys("ctrl+0");
  ASSERT_TRUE(ReachesAll(100)) << Levels();

  // Ctrl and the wheel, over either window; the wheel alone scrolls and leaves the level be.
  Wheel(first, true, {"ctrl"});
  EXPECT_TRUE(ReachesAll(110)) << Levels();
  Wheel(second, true, {"ctrl"});
  EXPECT_TRUE(ReachesAll(125)) << Levels();
  Wheel(first, false, {"ctrl"});
  EXPECT_TRUE(ReachesAll(110)) << Levels();
  Wheel(second, true, {});
  Pump(milliseconds(300));  // nothing to wait for: the level must stay
  EXPECT_EQ(Levels(), All(110));

  // The last level reaches the file within a second of the last change.
  EXPECT_TRUE(
      PumpUntil([] { return ReadText(SettingsFile()).find("zoom=110\n") != std::string::npos; },
                milliseconds(3000)))
      << ReadText(SettingsFile());
  StartNext("110");
}

TEST_F(ChatZoomTest, ADamagedSettingsFileGivesTheDefaultsAndStaysUntilTheLevelChanges) {
  for (const char* damaged : {"zoom=125\nthis is no setting\n", "zoom=banana\n"}) {
    WriteText(SettingsFile(), damaged);
    StartNext("damaged");
    EXPECT_EQ(ReadText(SettingsFile()).find(damaged), std::string::npos) << damaged;
    EXPECT_NE(ReadText(SettingsFile()).find("zoom=110\n"), std::string::npos) << damaged;
  }
}

TEST_F(ChatZoomTest, AMisspelledWordInATextFieldOffersGuessesInTheViewsMenu) {
  LayoutOnly& form = OpenWindow();
  std::string page = face.Faces().desktop.AppPath() + "/spelling test page.html";
  std::ofstream(page) << "<html><head><title>Spelling</title></head><body style='margin:0'>"
                         "<textarea style='position:absolute;left:200px;top:200px;width:300px;"
                         "height:80px;font:20px monospace;border:0;padding:0'></textarea>"
                         "</body></html>";
  dynamic_cast<runtime::WebBrowser&>(*form.Find("chat")).Navigate(page);
  auto* view = WEBKIT_WEB_VIEW(View(form, "chat"));
  ASSERT_TRUE(PumpUntil([&] {
    const gchar* title = webkit_web_view_get_title(view);
    return title != nullptr && std::string(title) == "Spelling";
  }));
  FocusChat(form);
  // The page's top left corner lies off the window, where the layout puts the view; the page is
  // at the zoom that the tests before left.
  GdkRectangle origin = ScreenRect(GTK_WIDGET(view));
  const double zoom = webkit_web_view_get_zoom_level(view);
  const auto at = [&](int x, int y, int button) {
    ClickAt(origin.x + static_cast<int>(x * zoom), origin.y + static_cast<int>(y * zoom), button);
  };
  at(260, 240, 1);
  Command({"xdotool", "type", "--delay", "60", "wrng"});
  at(215, 212, 3);
  std::vector<std::string> labels;
  PumpUntil([&] {
    labels.clear();
    for (GtkWidget* item : OpenMenuItems()) labels.push_back(ItemText(item));
    return std::find(labels.begin(), labels.end(), "wrong") != labels.end();
  });
  std::string shown;
  for (const std::string& label : labels) shown += "[" + label + "] ";
  EXPECT_NE(std::find(labels.begin(), labels.end(), "wrong"), labels.end()) << shown;
  PressKeys("Escape");
  std::remove(page.c_str());
}

// The client's next start, run by the tests above in a copy of this program.
using NextStart = ChatZoomTest;

TEST_F(NextStart, FindsWhatTheLastStartKept) {
  const char* expect = std::getenv(kNextStart);
  if (expect == nullptr) GTEST_SKIP() << "run by the tests above as the client's next start";
  report::Capture reports;
  // What was said of the settings file (other parts may speak of themselves).
  auto ofTheFile = [&] {
    std::vector<report::Capture::Entry> said = reports.Entries();
    std::erase_if(said, [](const report::Capture::Entry& entry) {
      return entry.text.find(SettingsFile()) == std::string::npos;
    });
    return said;
  };
  LayoutOnly& form = OpenWindow();
  if (std::string(expect) != "damaged") {
    EXPECT_EQ(Levels(), All(std::atoi(expect)));
    EXPECT_TRUE(ofTheFile().empty()) << ofTheFile().front().text;
    return;
  }
  EXPECT_EQ(Levels(), All(100));
  ASSERT_EQ(ofTheFile().size(), 1u);
  EXPECT_EQ(ofTheFile()[0].level, report::Level::kWarning);
  // The file stays as it is while nothing changes.
  const std::string before = ReadText(SettingsFile());
  Pump(milliseconds(1500));  // nothing to wait for: the file must stay
  EXPECT_EQ(ReadText(SettingsFile()), before);
  FocusChat(form);
  PressKeys("ctrl+plus");
  EXPECT_TRUE(ReachesAll(110)) << Levels();
  EXPECT_TRUE(
      PumpUntil([] { return ReadText(SettingsFile()).find("zoom=110\n") != std::string::npos; }));
  EXPECT_EQ(ofTheFile().size(), 1u);
}

}  // namespace
