// The real program's room picker, about box and cloned chat window, seen from the desktop.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "access_support.h"
#include "app_support.h"
#include "desktop_support.h"

namespace {

using namespace desktop_test;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using std::chrono::seconds;

const std::string kOutput = OutputDir();

// The X windows of the program as the window manager has them (client areas; the about box adds
// its one-pixel frame on each side).
constexpr int kChatWidth = 1073, kChatHeight = 601;
constexpr int kAboutWidth = 785 + 2, kAboutHeight = 571 + 2;

// _MOTIF_WM_HINTS: flags, functions, decorations.
constexpr unsigned long kMotifFunctionsGiven = 0x1, kMotifDecorationsGiven = 0x2;
constexpr unsigned long kMotifAll = 0x1, kMotifClose = 0x20;

double SecondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Place {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

int InfoField(const std::string& info, const std::string& key) {
  auto at = info.find(key);
  return at == std::string::npos ? -1 : std::atoi(info.c_str() + at + key.size());
}

// A window's client area on the screen.
Place Where(unsigned long window) {
  std::string info = WindowInfo(window);
  return {InfoField(info, "Absolute upper-left X:"), InfoField(info, "Absolute upper-left Y:"),
          InfoField(info, "Width:"), InfoField(info, "Height:")};
}

// The numbers of a property as xprop prints them, "NAME(TYPE) = 0x3, 0x4, 0x1a".
std::vector<unsigned long> Numbers(const std::string& printed) {
  std::vector<unsigned long> numbers;
  auto equals = printed.find('=');
  if (equals == std::string::npos) return numbers;
  std::istringstream in(printed.substr(equals + 1));
  for (std::string item; std::getline(in, item, ',');) {
    numbers.push_back(std::strtoul(item.c_str(), nullptr, 0));
  }
  return numbers;
}

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The program's visible windows of one size, the ones given left out.
std::vector<unsigned long> OfSize(int width, int height,
                                  const std::vector<unsigned long>& except = {}) {
  std::vector<unsigned long> found;
  for (unsigned long window : Windows("velvetden")) {
    if (std::find(except.begin(), except.end(), window) != except.end()) continue;
    if (Sized(window, width, height)) found.push_back(window);
  }
  return found;
}

// How far a window's frame (the window manager's title bar and borders included) lies from the
// screen's edges: left, right, top, bottom.
struct Gaps {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};
Gaps FrameGaps(unsigned long window) {
  std::vector<unsigned long> frame = Numbers(Xprop(window, "_NET_FRAME_EXTENTS"));
  if (frame.size() != 4) return {-1, -1, -1, -1};
  Place client = Where(window);
  GdkWindow* root = gdk_get_default_root_window();
  int width = gdk_window_get_width(root);
  int height = gdk_window_get_height(root);
  return {client.x - static_cast<int>(frame[0]),
          width - (client.x + client.width + static_cast<int>(frame[1])),
          client.y - static_cast<int>(frame[2]),
          height - (client.y + client.height + static_cast<int>(frame[3]))};
}

unsigned long WaitForWindow(int width, int height, milliseconds limit,
                            const std::vector<unsigned long>& except = {}) {
  unsigned long window = 0;
  PumpUntil(
      [&] {
        auto found = OfSize(width, height, except);
        window = found.empty() ? 0 : found.front();
        return window != 0;
      },
      limit);
  return window;
}

bool Shows(unsigned long window) {
  auto visible = Windows("velvetden");
  return std::find(visible.begin(), visible.end(), window) != visible.end();
}

// A rectangle of the screen relative to a window's client area.
Place Within(const GdkRectangle& rect, unsigned long window) {
  Place at = Where(window);
  return {rect.x - at.x, rect.y - at.y, rect.width, rect.height};
}

// Both ways a window manager asks a window to close: a close message and alt+F4.
void RequestClose(unsigned long window) {
  Command({"wmctrl", "-i", "-c", std::to_string(window)});
  Command({"xdotool", "windowactivate", "--sync", std::to_string(window)});
  Command({"xdotool", "key", "--clearmodifiers", "alt+F4"});
  // The callers check that nothing closed: nothing to wait for.
  Pump(milliseconds(700));
}

// A part of the screen as it is now.
class Screen {
 public:
  explicit Screen(Place where) : where_(where) {
    pixbuf_ = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), where.x, where.y,
                                         where.width, where.height);
  }
  ~Screen() {
    if (pixbuf_ != nullptr) g_object_unref(pixbuf_);
  }
  Screen(const Screen&) = delete;
  Screen& operator=(const Screen&) = delete;

  // 0x00BBGGRR, relative to the part's corner.
  runtime::Color At(int x, int y) const {
    if (pixbuf_ == nullptr || x < 0 || y < 0 || x >= where_.width || y >= where_.height) {
      return 0xFF000000;
    }
    const guchar* p = gdk_pixbuf_read_pixels(pixbuf_) + y * gdk_pixbuf_get_rowstride(pixbuf_) +
                      x * gdk_pixbuf_get_n_channels(pixbuf_);
    return static_cast<runtime::Color>(p[0] | (p[1] << 8) | (p[2] << 16));
  }
  // How many pixels of a rectangle pass the test.
  template <class Test>
  int Count(Place rect, Test test) const {
    int count = 0;
    for (int y = rect.y; y < rect.y + rect.height; ++y) {
      for (int x = rect.x; x < rect.x + rect.width; ++x) count += test(At(x, y)) ? 1 : 0;
    }
    return count;
  }
  // Horizontal bands of rows that hold a pixel passing the test: their middle rows.
  template <class Test>
  std::vector<int> Bands(Place rect, Test test) const {
    std::vector<int> middles;
    int first = -1;
    for (int y = rect.y; y <= rect.y + rect.height; ++y) {
      bool hit = y < rect.y + rect.height && Count({rect.x, y, rect.width, 1}, test) > 0;
      if (hit && first < 0) first = y;
      if (!hit && first >= 0) {
        middles.push_back((first + y - 1) / 2);
        first = -1;
      }
    }
    return middles;
  }

 private:
  Place where_;
  GdkPixbuf* pixbuf_ = nullptr;
};

// Colours on the screen, 0x00BBGGRR.
bool BlueText(runtime::Color c) {
  return runtime::Blue(c) > 150 && runtime::Red(c) < 80 && runtime::Green(c) < 80;
}
bool Grey(runtime::Color c) {
  int r = runtime::Red(c);
  return r > 90 && r < 210 && std::abs(r - runtime::Green(c)) < 12 &&
         std::abs(r - runtime::Blue(c)) < 12;
}
bool Light(runtime::Color c) {
  return runtime::Red(c) > 190 && runtime::Green(c) > 190 && runtime::Blue(c) > 190;
}
bool Dark(runtime::Color c) {
  return runtime::Red(c) < 110 && runtime::Green(c) < 110 && runtime::Blue(c) < 110;
}

// The real program against the loopback site, its main window found; on the accessibility bus,
// where the test finds its controls by name.
struct OnTheBus {
  OnTheBus() { JoinAccessibilityBus(); }
};
struct Program : OnTheBus {
  explicit Program(const std::string& name)
      : errors(kOutput + "/" + name + ".stderr"), started(ProgramPath(), {}, errors) {
    main = WaitForWindow(kChatWidth, kChatHeight, seconds(20));
    mainShown = Clock::now();
  }
  // The program in the accessibility tree.
  AtspiAccessible* App() {
    if (!app) app = Application(started.Pid(), seconds(20), false);
    return app.get();
  }
  // Waits until the program shows an object of a role and name, and clicks its middle; false when
  // none came.
  bool Click(const std::string& role, const std::string& name, int button = 1) {
    Object object = AwaitShowing(App(), role, name);
    if (object) ClickMiddleOf(object.get(), button);
    return static_cast<bool>(object);
  }
  // Chooses a room in the picker's list, as a user does: the wheel over the list until the
  // entry lies wholly inside it, then a click on it.
  bool ChooseRoom(const std::string& room) {
    Object list = AwaitShowing(App(), "table", "Room list");
    Object entry = AwaitShowing(App(), "table cell", room);
    if (!list || !entry) return false;
    MoveToMiddleOf(list.get());
    for (int step = 0; step < 8 && !Inside(Extents(entry.get()), Extents(list.get())); ++step) {
      int before = Extents(entry.get()).y;
      Command({"xdotool", "click", before > Extents(list.get()).y ? "5" : "4"});
      PumpUntil([&] { return Extents(entry.get()).y != before; }, seconds(1));
    }
    ClickMiddleOf(entry.get());
    return true;
  }
  // Nothing the toolkit complained about.
  void ExpectQuietLog() const {
    std::string log = ReadFile(errors);
    EXPECT_FALSE(Has(log, "-CRITICAL")) << log;
    EXPECT_FALSE(Has(log, "-WARNING")) << log;
    EXPECT_FALSE(Has(log, "ERROR: AddressSanitizer")) << log;
    EXPECT_FALSE(Has(log, "runtime error:")) << log;
  }

  Site site;
  Clock::time_point start = Clock::now();
  std::string errors;
  Started started;
  unsigned long main = 0;
  Clock::time_point mainShown;
  Object app;
};

TEST(RoomPicker, ComesUpOnTopWhenLoadingEndsRefusesToCloseAndTakesTheMainWindowToARoom) {
  Program program("rooms");
  ASSERT_NE(program.main, 0u) << "no chat window appeared";

  unsigned long picker = WaitForWindow(kPickerWidth, kPickerHeight, seconds(12));
  ASSERT_NE(picker, 0u) << "no room picker appeared";
  double sinceStart = SecondsSince(program.start);
  double sinceMain = SecondsSince(program.mainShown);
  EXPECT_GE(sinceMain, 4.5) << "the picker comes when the loading bar is full";
  EXPECT_LE(sinceMain, 8.0) << "started " << sinceStart << " s ago";
  EXPECT_NE(Xprop(picker, "WM_NAME").find("\"Rooms:\""), std::string::npos);

  EXPECT_TRUE(Has(Xprop(picker, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
  std::vector<unsigned long> motif = Numbers(Xprop(picker, "_MOTIF_WM_HINTS"));
  ASSERT_GE(motif.size(), 3u);
  EXPECT_TRUE(motif[0] & kMotifFunctionsGiven);
  EXPECT_EQ(motif[1] & (kMotifAll | kMotifClose), 0u) << "no close function";
  EXPECT_EQ(motif[1] & 0x8, 0u) << "no minimize button in the layout";
  EXPECT_TRUE(Has(Xprop(picker, "WM_NORMAL_HINTS"), "maximum size: 177 by 114"));

  Object list = AwaitShowing(program.App(), "table", "Room list");
  Object hint = AwaitShowing(program.App(), "label", "Click Room Name");
  ASSERT_TRUE(list && hint) << "the picker's list and hint are not on the screen";
  // The other process draws the picker: the window manager and X give no sign of it.
  Pump(milliseconds(300));
  Command({"import", "-window", "root", kOutput + "/rooms-picker.png"});
  {
    Screen shot(Where(picker));
    // The window's background in its bottom right corner, where no control lies.
    EXPECT_TRUE(Near(shot.At(170, 107), runtime::colors::kBlack, 8))
        << std::hex << shot.At(170, 107);
    EXPECT_GT(shot.Count(Within(Extents(list.get()), picker), BlueText), 60)
        << "the room names are blue";
    EXPECT_GT(shot.Count(Within(Extents(hint.get()), picker), Grey), 40)
        << "the grey hint under the list";
  }

  RequestClose(picker);
  EXPECT_TRUE(Shows(picker)) << "a close request leaves the picker";
  // A window manager may minimise it whatever its hints say: it comes back at once.
  Command({"xdotool", "windowminimize", std::to_string(picker)});
  EXPECT_TRUE(PumpUntil([&] { return Has(WindowInfo(picker), "IsViewable") && !Hidden(picker); },
                        seconds(3)))
      << "the minimised picker stays away: " << Xprop(picker, "_NET_WM_STATE");
  EXPECT_TRUE(Sized(program.main, kChatWidth, kChatHeight));
  EXPECT_TRUE(program.started.Running());

  // Splash panel in the main window: the About button is there until a room is chosen.
  Object aboutButton = AwaitShowing(program.App(), "push button", "About");
  ASSERT_TRUE(aboutButton) << "no About button";
  Place about = Within(Extents(aboutButton.get()), program.main);
  auto aboutButtonShows = [&] {
    Screen shot(Where(program.main));
    return shot.Count(about, Light) > about.width * about.height / 2;
  };
  EXPECT_TRUE(aboutButtonShows());

  // "Westside Chat" is the list's last entry: the list is scrolled to it, then it is clicked.
  ASSERT_TRUE(program.ChooseRoom("Westside Chat")) << "no Westside Chat in the list";
  EXPECT_TRUE(program.site.WaitFor("GET /westside/", seconds(10)))
      << "the main window's chat view goes to the room";
  EXPECT_TRUE(PumpUntil([&] { return !Shows(picker); }, seconds(3))) << "the picker goes away";
  EXPECT_TRUE(PumpUntil([&] { return !aboutButtonShows(); }, seconds(3)))
      << "the splash panel is hidden";
  auto westsides = [&] { return program.site.Count("GET /westside/"); };
  EXPECT_EQ(westsides(), 1);
  EXPECT_EQ(OfSize(kChatWidth, kChatHeight), std::vector<unsigned long>{program.main});

  // "Clone" opens a chat window whose loading brings the picker back with "Westside Chat" still
  // chosen; the click on that entry chooses it again. (Six seconds after the click on Clone a chat
  // window hides the picker: should it go before the click lands, Clone is clicked again.)
  bool again = false;
  for (int attempt = 0; attempt < 3 && !again; ++attempt) {
    program.Click("push button", "Clone");
    if (!PumpUntil([&] { return Shows(picker); }, seconds(12))) continue;
    program.ChooseRoom("Westside Chat");
    again = PumpUntil([&] { return westsides() == 2; }, seconds(5));
  }
  EXPECT_TRUE(again) << "choosing the same room again sends no request";
  EXPECT_TRUE(PumpUntil([&] { return !Shows(picker); }, seconds(3))) << "the picker goes away";
  EXPECT_TRUE(program.started.Running());
  program.ExpectQuietLog();
}

// The main window and the picker lie in the middle of the screen with their frames: as much
// room above the title bar as below the bottom border.
TEST(RoomPicker, ItAndTheMainWindowAreCentredWithTheirFrames) {
  Program program("centred");
  ASSERT_NE(program.main, 0u) << "no chat window appeared";
  unsigned long picker = WaitForWindow(kPickerWidth, kPickerHeight, seconds(12));
  ASSERT_NE(picker, 0u) << "no room picker appeared";
  for (unsigned long window : {program.main, picker}) {
    Gaps gaps;
    EXPECT_TRUE(PumpUntil(
        [&] {
          gaps = FrameGaps(window);
          return gaps.top > 0 && std::abs(gaps.top - gaps.bottom) <= 1 &&
                 std::abs(gaps.left - gaps.right) <= 1;
        },
        seconds(3)))
        << "frame of " << window << ": " << gaps.left << " left, " << gaps.right << " right, "
        << gaps.top << " above, " << gaps.bottom << " below";
  }
  program.ExpectQuietLog();
}

// In the picker's list the arrow keys choose, as they do in its edit field.
TEST(RoomPicker, TheArrowKeysInItsListChoose) {
  Program program("rooms-keys");
  ASSERT_NE(program.main, 0u) << "no chat window appeared";
  unsigned long picker = WaitForWindow(kPickerWidth, kPickerHeight, seconds(12));
  ASSERT_NE(picker, 0u) << "no room picker appeared";
  ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == picker; }, seconds(5)))
      << "the picker has not the focus";
  int homes = program.site.Count("GET /");
  // From the edit field into the list; the arrow key alone chooses its first entry.
  PressKeys("Tab Down");
  EXPECT_TRUE(PumpUntil([&] { return program.site.Count("GET /") > homes; }, seconds(10)))
      << "the arrow key chose no room";
  EXPECT_TRUE(PumpUntil([&] { return !Shows(picker); }, seconds(3))) << "the picker goes away";
  program.ExpectQuietLog();
}

TEST(AboutBox, OpensBorderlessOnTopAndClosesItselfAfterThreeSeconds) {
  Program program("about");
  ASSERT_NE(program.main, 0u) << "no chat window appeared";
  ASSERT_TRUE(program.Click("push button", "About")) << "no About button";
  unsigned long box = WaitForWindow(kAboutWidth, kAboutHeight, seconds(3));
  ASSERT_NE(box, 0u) << "no about box after a click on About";
  Clock::time_point opened = Clock::now();

  EXPECT_TRUE(Has(Xprop(box, "_NET_WM_STATE"), "_NET_WM_STATE_ABOVE"));
  std::vector<unsigned long> motif = Numbers(Xprop(box, "_MOTIF_WM_HINTS"));
  ASSERT_GE(motif.size(), 3u);
  EXPECT_TRUE(motif[0] & kMotifDecorationsGiven);
  EXPECT_EQ(motif[2], 0u) << "no decorations";
  EXPECT_EQ(motif[1] & (kMotifAll | kMotifClose), 0u) << "no close function";
  // The window manager draws no title bar or border around it.
  std::vector<unsigned long> extents = Numbers(Xprop(box, "_NET_FRAME_EXTENTS"));
  EXPECT_EQ(extents, (std::vector<unsigned long>{0, 0, 0, 0}));

  // Over the main window, in the middle of the screen.
  Place place = Where(box);
  EXPECT_NEAR(place.x + place.width / 2, 640, 2);
  EXPECT_NEAR(place.y + place.height / 2, 512, 2);
  // The other process draws the box: nothing to observe from here.
  Pump(milliseconds(300));
  Command({"import", "-window", "root", kOutput + "/about-box.png"});
  {
    Screen shot(place);
    // Its own thin frame, then the picture.
    for (auto [x, y] : std::vector<std::pair<int, int>>{
             {0, 0}, {place.width - 1, 300}, {400, place.height - 1}}) {
      EXPECT_TRUE(Near(shot.At(x, y), 0x6D6D6D, 12))
          << x << "," << y << std::hex << " " << shot.At(x, y);
    }
    EXPECT_TRUE(Near(shot.At(5, 300), runtime::colors::kBlack, 16)) << std::hex << shot.At(5, 300);
    EXPECT_GT(shot.Count({1, 1, place.width - 2, place.height - 2}, Light), 2000)
        << "the picture and the credits";
    // The title credit at the top left, light grey on black.
    EXPECT_GT(shot.Count({9, 9, 281, 25}, Light), 100);
  }
  EXPECT_TRUE(Shows(program.main));

  ASSERT_TRUE(PumpUntil([&] { return !Shows(box); }, seconds(6))) << "the about box stays";
  double open = SecondsSince(opened);
  EXPECT_GE(open, 2.5);
  EXPECT_LE(open, 4.5);
  EXPECT_TRUE(Shows(program.main));
  EXPECT_TRUE(program.started.Running());
  program.ExpectQuietLog();
}

// The about box closes itself while its dedication is open: the dedication goes with it, and
// nothing is reported.
TEST(AboutBox, ClosesItselfWithItsDedicationOpen) {
  Program program("about-dedication");
  ASSERT_NE(program.main, 0u) << "no chat window appeared";
  ASSERT_TRUE(program.Click("push button", "About")) << "no About button";
  unsigned long box = WaitForWindow(kAboutWidth, kAboutHeight, seconds(3));
  ASSERT_NE(box, 0u) << "no about box after a click on About";

  std::vector<unsigned long> before = Windows("velvetden");
  ASSERT_TRUE(program.Click("", "About VelvetDen")) << "no picture in the about box";
  unsigned long dedication = 0;
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (unsigned long window : Windows("velvetden")) {
          if (std::find(before.begin(), before.end(), window) == before.end()) dedication = window;
        }
        return dedication != 0;
      },
      seconds(3)))
      << "no dedication after a click on the picture";
  EXPECT_TRUE(PumpUntil([&] { return !Shows(box) && !Shows(dedication); }, seconds(6)))
      << "the about box or its dedication stays";
  // The program reports as the boxes go: a moment for its words to reach the file.
  Pump(milliseconds(300));
  EXPECT_TRUE(program.started.Running());
  program.ExpectQuietLog();
}

TEST(CloneWindow, CannotBeClosedFromOutsideAndUnloadsItselfFromItsMenu) {
  Program program("clone");
  ASSERT_NE(program.main, 0u) << "no chat window appeared";
  unsigned long picker = WaitForWindow(kPickerWidth, kPickerHeight, seconds(12));
  ASSERT_NE(picker, 0u) << "no room picker appeared";

  // The first room uncovers the side panel.
  ASSERT_TRUE(program.ChooseRoom("Velvet Den")) << "no Velvet Den in the list";
  ASSERT_TRUE(program.site.WaitFor("GET /", seconds(10)));
  ASSERT_TRUE(PumpUntil([&] { return !Shows(picker); }, seconds(3)));

  // "Clone", in the side panel's "Menu" frame.
  ASSERT_TRUE(program.Click("push button", "Clone")) << "no Clone button";
  unsigned long clone = WaitForWindow(kChatWidth, kChatHeight, seconds(10), {program.main});
  ASSERT_NE(clone, 0u) << "no second chat window";
  EXPECT_TRUE(Has(Xprop(clone, "WM_CLASS"), "\"velvetden\""));
  std::vector<unsigned long> motif = Numbers(Xprop(clone, "_MOTIF_WM_HINTS"));
  ASSERT_GE(motif.size(), 2u);
  EXPECT_EQ(motif[1] & (kMotifAll | kMotifClose), 0u) << "no close function";

  RequestClose(clone);
  EXPECT_TRUE(Shows(clone)) << "a close request leaves the second window";
  EXPECT_TRUE(Shows(program.main));

  // Right click on its splash panel (the main window's is hidden since a room was chosen), then
  // "Unload Single Chat".
  Command({"xdotool", "windowactivate", "--sync", std::to_string(clone)});
  Object splash = AwaitShowing(program.App(), "", "Splash picture");
  ASSERT_TRUE(splash) << "no splash panel in the second window";
  GdkRectangle picture = VisibleExtents(splash.get());
  int px = picture.x + picture.width / 2, py = picture.y + picture.height / 2;
  ClickAt(px, py, 3);
  Object unload = AwaitShowing(program.App(), "menu item", "Unload Single Chat", seconds(3));
  ASSERT_TRUE(unload) << "no popup menu";
  Object popup(atspi_accessible_get_parent(unload.get(), nullptr));
  ASSERT_TRUE(popup);
  GdkRectangle m = Extents(popup.get());
  Place menu{m.x, m.y, m.width, m.height};
  EXPECT_TRUE(menu.width < 400 && menu.height < 400 && menu.x <= px + 2 && menu.y <= py + 2 &&
              menu.x + menu.width > px && menu.y + menu.height > py)
      << "the popup menu is not at the pointer";
  std::vector<std::string> items;
  Tree entries(popup.get());
  for (const Node& node : entries.Nodes()) {
    if (node.role == "menu item") items.push_back(node.name);
  }
  EXPECT_EQ(items, (std::vector<std::string>{"VelvetDen", "Dual Login", "Gameroom", "Westside Chat",
                                             "Unload Single Chat", "Exit"}));
  // The other process draws its menu: nothing to observe from here.
  Pump(milliseconds(300));
  Command({"import", "-window", "root", kOutput + "/clone-menu.png"});
  {
    Screen shot(menu);
    EXPECT_EQ(shot.Bands({4, 2, menu.width - 8, menu.height - 4}, Dark).size(), 6u)
        << "six entries drawn: Den, Dual Login, Gameroom, Westside, Unload, Exit";
  }
  ClickMiddleOf(unload.get());

  EXPECT_TRUE(PumpUntil([&] { return !Shows(clone); }, seconds(5)))
      << "Unload Single Chat closes the second window";
  // The main window must stay and the program go on: nothing to wait for.
  Pump(milliseconds(1000));
  EXPECT_EQ(OfSize(kChatWidth, kChatHeight), std::vector<unsigned long>{program.main})
      << "the main window stays";
  EXPECT_TRUE(program.started.Running()) << "the program goes on";
  EXPECT_TRUE(Alive(program.started.Pid()));
  EXPECT_EQ(program.site.Count("GET /westside/"), 0) << "nothing in the menu but Unload was chosen";

  // A termination signal still ends it cleanly.
  kill(program.started.Pid(), SIGTERM);
  EXPECT_EQ(program.started.Wait(seconds(10)), 0);
  program.ExpectQuietLog();
}

}  // namespace
