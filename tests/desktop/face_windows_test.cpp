// Windows and services of the desktop face: web views, the close and minimise buttons, on-top
// windows, the screen, the clock and the program folder.
#include "face_fixture.h"

namespace {

using namespace face_test;

TEST_F(FaceTest, WebViewsLoadWebAndLocalAddresses) {
  runtime::FormLayout layout = BaseLayout("web", 300, 200);
  layout.controls = {Row(ControlKind::WebBrowser, "view", Px(-10, -30, 320, 240))};
  TestForm& form = Open(layout);
  auto& view = form.Get<runtime::WebBrowser>("view");
  EXPECT_EQ(view.LocationURL(), "");

  view.Navigate("about:blank");
  EXPECT_TRUE(PumpUntil([&] { return view.LocationURL() == "about:blank"; }));

  // A page beside the program, with a space in its name: loaded as a file address.
  std::string page = face.Faces().desktop.AppPath() + "/face test page.html";
  std::ofstream(page) << "<html><head><title>Local Page</title></head>"
                         "<body style='background:#00ff00'></body></html>";
  view.Navigate(page);
  std::string expected = runtime::ToEngineAddress(page);
  EXPECT_EQ(expected.rfind("file:///", 0), 0u);
  EXPECT_NE(expected.find("face%20test%20page.html"), std::string::npos);
  auto* web = WEBKIT_WEB_VIEW(Inner(form, "view"));
  bool loaded = PumpUntil([&] {
    const gchar* title = webkit_web_view_get_title(web);
    return title != nullptr && std::string(title) == "Local Page";
  });
  EXPECT_TRUE(loaded) << "the sandboxed web process reads the program's folder";
  EXPECT_EQ(view.LocationURL(), expected);
  if (loaded) {
    PumpUntil(
        [&] {
          Snapshot shot(Client(form));
          return Near(shot.At(1, 1), 0x00FF00) && Near(shot.At(150, 100), 0x00FF00) &&
                 Near(shot.At(298, 198), 0x00FF00);
        },
        milliseconds(3000));
    // The view lies at an offset, larger than the window: its page fills the client area.
    Snapshot shot(Client(form));
    for (auto [x, y] : std::vector<std::pair<int, int>>{{1, 1}, {150, 100}, {298, 198}}) {
      EXPECT_TRUE(Near(shot.At(x, y), 0x00FF00))
          << x << "," << y << ": " << std::hex << shot.At(x, y);
    }
  }
  std::remove(page.c_str());

  gchar* bwrap = g_find_program_in_path("bwrap");
  EXPECT_EQ(face.WebSandboxed(), bwrap != nullptr);
  g_free(bwrap);
  for (const char* base : {g_get_user_data_dir(), g_get_user_cache_dir()}) {
    std::string folder = std::string(base) + "/velvetden";
    EXPECT_TRUE(g_file_test(folder.c_str(), G_FILE_TEST_IS_DIR)) << folder;
  }
}

TEST_F(FaceTest, WithoutACloseItemTheWindowRefusesToClose) {
  runtime::FormLayout layout = BaseLayout("closable", 200, 100);
  layout.minButton = true;
  TestForm& keeper = Open(BaseLayout("keeper", 100, 100));
  TestForm& locked = Open(layout);
  TestForm& closable = Open(layout);

  modules::DisableX(locked);
  EXPECT_FALSE(gtk_window_get_deletable(GTK_WINDOW(Top(locked))));
  // _MOTIF_WM_HINTS: flags, functions, decorations. Move and minimize only: no close, no
  // resize, no maximize.
  std::string hints = Xprop(XidOf(Top(locked)), "_MOTIF_WM_HINTS");
  EXPECT_NE(hints.find("= 0x3, 0xc,"), std::string::npos) << hints;

  for (TestForm* form : {&locked, &closable}) {
    Command({"wmctrl", "-i", "-c", std::to_string(XidOf(Top(*form)))});
  }
  PumpUntil([&] { return !closable.IsLoaded(); }, milliseconds(2000));
  // `locked` must not close: give its close request the same time to act.
  Pump(milliseconds(200));
  EXPECT_TRUE(locked.IsLoaded());
  EXPECT_TRUE(gtk_widget_get_mapped(Top(locked)));
  EXPECT_FALSE(closable.IsLoaded()) << "with its Close item, the window closes";

  // Alt+F4 on the active window.
  locked.Peer()->Present();
  PumpUntil([&] { return ActiveWindow() == XidOf(Top(locked)); }, milliseconds(2000));
  Command({"xdotool", "key", "alt+F4"});
  // Alt+F4 must change nothing: nothing to wait for.
  Pump(milliseconds(300));
  EXPECT_TRUE(locked.IsLoaded());
  EXPECT_TRUE(gtk_widget_get_mapped(Top(locked)));
  EXPECT_TRUE(keeper.IsLoaded());
}

TEST_F(FaceTest, AWindowWithoutAMinimizeButtonComesBackWhenMinimisedAnyway) {
  struct Case {
    const char* what;
    bool minButton;
    bool controlBox;
    bool stays;  // minimised
  };
  for (const Case& c : std::vector<Case>{{"a minimize button", true, true, true},
                                         {"no minimize button", false, true, false},
                                         {"no system menu", true, false, false}}) {
    SCOPED_TRACE(c.what);
    runtime::FormLayout layout = BaseLayout("minimise", 200, 100);
    layout.minButton = c.minButton;
    layout.controlBox = c.controlBox;
    TestForm& form = Open(layout);
    unsigned long xid = XidOf(Top(form));
    // As a window manager that takes no notice of the hints does it.
    Command({"xdotool", "windowminimize", std::to_string(xid)});
    auto hidden = [&] { return Has(Xprop(xid, "_NET_WM_STATE"), "_NET_WM_STATE_HIDDEN"); };
    auto viewable = [&] {
      return Has(Command({"xwininfo", "-id", std::to_string(xid)}), "IsViewable");
    };
    if (c.stays) {
      EXPECT_TRUE(PumpUntil(hidden, milliseconds(2000)));
      // It must stay minimised: nothing to wait for.
      Pump(milliseconds(500));
      EXPECT_TRUE(hidden());
      EXPECT_FALSE(viewable());
    } else {
      // Let the minimising happen first, or the wait below holds before it.
      Pump(milliseconds(500));
      EXPECT_TRUE(PumpUntil([&] { return viewable() && !hidden(); }, milliseconds(2000)))
          << Xprop(xid, "_NET_WM_STATE");
    }
    form.Hide();
  }
}

TEST_F(FaceTest, OnTopShowsAWindowAboveOthersWithoutTakingTheFocus) {
  TestForm& first = Open(BaseLayout("first", 300, 200));
  first.Peer()->Present();
  ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == XidOf(Top(first)); }));
  // The user works in the first window just before the other one appears.
  GdkRectangle client = ScreenRect(Client(first));
  ClickAt(client.x + 150, client.y + 100);

  runtime::FormLayout layout = BaseLayout("floating", 150, 100);
  layout.border = runtime::WindowBorder::FixedDialog;
  layout.controlBox = false;
  layout.showInTaskbar = false;
  TestForm& floating = Open(
      layout, {}, [](TestForm& f) { modules::OnTop(f.hWnd(), -1); }, false);
  GtkWidget* top = Top(floating);
  ASSERT_TRUE(WaitShown(top));
  EXPECT_TRUE(floating.Shown());
  unsigned long xid = XidOf(top);
  PumpUntil(
      [&] {
        std::string now = Xprop(xid, "_NET_WM_STATE");
        return now.find("_NET_WM_STATE_ABOVE") != std::string::npos &&
               now.find("_NET_WM_STATE_SKIP_TASKBAR") != std::string::npos;
      },
      milliseconds(3000));
  std::string state = Xprop(xid, "_NET_WM_STATE");
  EXPECT_NE(state.find("_NET_WM_STATE_ABOVE"), std::string::npos) << state;
  EXPECT_NE(state.find("_NET_WM_STATE_SKIP_TASKBAR"), std::string::npos) << state;
  EXPECT_EQ(ActiveWindow(), XidOf(Top(first))) << "the focus stayed where it was";
  // What tells the window manager so: a user time of 0, on the window or on the window that
  // carries its user time.
  std::string userTime = Xprop(xid, "_NET_WM_USER_TIME");
  std::string carrier = Xprop(xid, "_NET_WM_USER_TIME_WINDOW");
  if (auto hash = carrier.find('#'); hash != std::string::npos) {
    userTime += Xprop(std::strtoul(carrier.c_str() + hash + 1, nullptr, 16), "_NET_WM_USER_TIME");
  }
  EXPECT_NE(userTime.find("= 0\n"), std::string::npos) << userTime;

  // No title bar, a thin frame of its own around the client area.
  EXPECT_FALSE(gtk_window_get_decorated(GTK_WINDOW(top)));
  EXPECT_TRUE(SameRect(Allocation(Client(floating)), {1, 1, 150, 100}));
  Snapshot frame(top);
  EXPECT_EQ(frame.width, 152);
  EXPECT_TRUE(Near(frame.At(0, 50), 0x6D6D6D, 8)) << std::hex << frame.At(0, 50);
  EXPECT_TRUE(Near(frame.At(5, 50), colors::kBlack, 8));

  floating.Peer()->Present();
  EXPECT_TRUE(PumpUntil([&] { return ActiveWindow() == xid; }));
}

TEST_F(FaceTest, TheScreenTheClockAndTheProgramFolder) {
  runtime::ScreenMetrics screen = face.Faces().windows.Screen();
  EXPECT_EQ(screen.widthTwips, 1280 * 15);
  EXPECT_EQ(screen.heightTwips, 1024 * 15);
  EXPECT_EQ(screen.twipsPerPixelX, 15);
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  gchar* folder = g_path_get_dirname(exe);
  EXPECT_EQ(face.Faces().desktop.AppPath(), folder);
  g_free(folder);
  g_free(exe);
  auto now = std::chrono::duration_cast<std::chrono::microseconds>(
      face.Faces().clock.Now().time_since_epoch());
  EXPECT_NEAR(static_cast<double>(now.count()), static_cast<double>(g_get_monotonic_time()), 5000)
      << "the runtime's clock is GLib's monotonic clock";
}

}  // namespace
