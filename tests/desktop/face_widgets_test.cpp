// Controls on a window of the desktop face: their places, clipping and stacking, pointer
// routing, property changes, typing, and a handler that unloads its own window.
#include "face_fixture.h"

namespace {

using namespace face_test;

// Overlapping containers and controls of every stacking kind. Client coordinates:
//   high   label  (10,10) 100x40 yellow, listed first but a label: under every frame
//   panel  frame  (50,20) 150x100 blue, over `under`
//     inner  label (5,5) 40x20 white, crosshair
//     deep   frame (-20,60) 80x80 green: its left part is cut off by the panel
//     btn    button (100,70) 80x17: its right part is cut off by the panel
//   under  frame  (150,60) 100x100 red
//   tall   frame  (300,100) 200x400 olive: runs past the client area
//   bar    progress bar, text box, and a text box below the visible area
runtime::FormLayout StackLayout() {
  runtime::FormLayout layout = BaseLayout("stack", 400, 300);
  auto high = Row(ControlKind::Label, "high", Px(10, 10, 100, 40));
  high.backColor = colors::kYellow;
  auto panel = Row(ControlKind::Frame, "panel", Px(50, 20, 150, 100));
  panel.backColor = colors::kBlue;
  auto inner = Row(ControlKind::Label, "inner", Px(5, 5, 40, 20), "panel");
  inner.backColor = colors::kWhite;
  inner.caption = "in";
  inner.pointer = runtime::MousePointer::Cross;
  auto deep = Row(ControlKind::Frame, "deep", Px(-20, 60, 80, 80), "panel");
  deep.backColor = kGreen;
  auto btn = Row(ControlKind::CommandButton, "btn", Px(100, 70, 80, 17), "panel");
  btn.caption = "Go";
  auto under = Row(ControlKind::Frame, "under", Px(150, 60, 100, 100));
  under.backColor = colors::kRed;
  auto tall = Row(ControlKind::Frame, "tall", Px(300, 100, 200, 400));
  tall.backColor = colors::kOlive;
  auto bar = Row(ControlKind::ProgressBar, "bar", Px(20, 200, 100, 17));
  auto text = Row(ControlKind::TextBox, "text", Px(20, 230, 100, 21));
  auto below = Row(ControlKind::TextBox, "below", Px(10, 400, 100, 20));
  layout.controls = {high, panel, inner, deep, btn, under, tall, bar, text, below};
  return layout;
}

TEST_F(FaceTest, ControlsSitAtTheirPixelPlacesAndNeverGrowTheWindow) {
  TestForm& form = Open(StackLayout());
  GtkWidget* top = Top(form);
  EXPECT_FALSE(gtk_window_get_resizable(GTK_WINDOW(top)));
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(top)), "stack");
  int width = 0;
  int height = 0;
  gtk_window_get_size(GTK_WINDOW(top), &width, &height);
  EXPECT_EQ(width, 400);
  EXPECT_EQ(height, 300);
  EXPECT_TRUE(SameRect(Allocation(Client(form)), {0, 0, 400, 300}));

  // Places relative to the container, in pixels; negative places and sizes past the container
  // stand as the layout gives them.
  struct Place {
    const char* name;
    GdkRectangle rect;
  };
  for (const Place& p : std::vector<Place>{{"high", {10, 10, 100, 40}},
                                           {"panel", {50, 20, 150, 100}},
                                           {"inner", {5, 5, 40, 20}},
                                           {"deep", {-20, 60, 80, 80}},
                                           {"btn", {100, 70, 80, 17}},
                                           {"tall", {300, 100, 200, 400}},
                                           {"below", {10, 400, 100, 20}}}) {
    GdkRectangle got = Allocation(Outer(form, p.name));
    EXPECT_TRUE(SameRect(got, p.rect)) << p.name << " at " << Show(got);
  }
  // The button's own widget fills its place, however low.
  EXPECT_TRUE(SameRect(Allocation(Inner(form, "btn")), {0, 0, 80, 17}));
}

TEST_F(FaceTest, FirstListedLiesOnTopAndContainersClipTheirControls) {
  TestForm& form = Open(StackLayout());
  Snapshot shot(Client(form));
  struct Probe {
    int x, y;
    runtime::Color expected;
    const char* why;
  };
  for (const Probe& p : std::vector<Probe>{
           {20, 15, colors::kYellow, "a label on the window's surface"},
           {100, 22, colors::kBlue, "a frame lies over a label listed before it"},
           {60, 30, colors::kWhite, "a label inside a frame"},
           {60, 100, kGreen, "a frame inside a frame"},
           {40, 100, colors::kBlack, "the inner frame is cut off at its container's edge"},
           {180, 70, colors::kBlue, "the frame listed first lies over the next"},
           {220, 70, colors::kRed, "the lower frame where the upper does not reach"},
           {210, 98, colors::kRed, "the button is cut off at its frame's edge"},
           {350, 250, colors::kOlive, "a frame running past the window is shown up to its edge"},
       }) {
    EXPECT_TRUE(Near(shot.At(p.x, p.y), p.expected))
        << p.why << ": at " << p.x << "," << p.y << " found " << std::hex << shot.At(p.x, p.y);
  }
  runtime::Color button = shot.At(170, 98);
  EXPECT_FALSE(Near(button, colors::kBlue) || Near(button, colors::kRed))
      << "the button lies over its frame's surface";
}

TEST_F(FaceTest, PointerEventsReachTheControlUnderThePointer) {
  TestForm& form =
      Open(StackLayout(), Recorder({"high", "panel", "inner", "deep", "btn", "under"}));
  GdkRectangle client = ScreenRect(Client(form));
  struct Case {
    int x, y, button;
    std::vector<std::string> modifiers;
    std::vector<std::string> expected;
  };
  // X and Y are twips in the control; 1 left, 2 right; shift 1, ctrl 2.
  for (const Case& c : std::vector<Case>{
           {65, 30, 1, {}, {"up inner 1 0 150 75", "click inner"}},
           {100, 22, 1, {}, {"up panel 1 0 750 30"}},
           {20, 15, 1, {}, {"up high 1 0 150 75", "click high"}},
           {60, 100, 3, {"shift"}, {"up deep 2 1 450 300"}},
           {170, 98, 1, {}, {"up btn 1 0 300 120", "click btn"}},
           {220, 70, 1, {"ctrl"}, {"up under 1 2 1050 150"}},
       }) {
    log.clear();
    ClickAt(client.x + c.x, client.y + c.y, c.button, c.modifiers);
    PumpUntil([&] { return log.size() >= c.expected.size(); }, milliseconds(1500));
    EXPECT_EQ(log, c.expected) << "click at " << c.x << "," << c.y;
  }
}

TEST_F(FaceTest, MovingThePointerRaisesMouseMoveOnlyForTheControlBelowIt) {
  std::vector<std::string> moves;
  TestForm& form = Open(StackLayout(), [&](TestForm& f) {
    for (const char* name : {"panel", "inner"}) {
      f[name].MouseMove = [&moves, name](int b, int, float, float) {
        moves.push_back(std::string(name) + " " + std::to_string(b));
      };
    }
  });
  GdkRectangle client = ScreenRect(Client(form));
  MoveTo(client.x + 65, client.y + 30);
  PumpUntil([&] { return !moves.empty(); }, milliseconds(1000));
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), "inner 0");
  moves.clear();
  MoveTo(client.x + 120, client.y + 60);
  PumpUntil([&] { return !moves.empty(); }, milliseconds(1000));
  ASSERT_FALSE(moves.empty());
  EXPECT_EQ(moves.back(), "panel 0");
}

TEST_F(FaceTest, ModelChangesReachTheWidgets) {
  TestForm& form = Open(StackLayout());
  form["inner"].Caption("changed");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(Inner(form, "inner"))), "changed");
  form.Caption("New Title");
  EXPECT_STREQ(gtk_window_get_title(GTK_WINDOW(Top(form))), "New Title");

  form.Get<runtime::ProgressBar>("bar").Value(40);
  EXPECT_NEAR(gtk_progress_bar_get_fraction(GTK_PROGRESS_BAR(Inner(form, "bar"))), 0.4, 1e-6);

  form["text"].Enabled(false);
  EXPECT_FALSE(gtk_widget_get_sensitive(Inner(form, "text")));
  EXPECT_FALSE(gtk_widget_get_can_focus(Inner(form, "text")));
  form["text"].Enabled(true);
  EXPECT_TRUE(gtk_widget_get_can_focus(Inner(form, "text")));
  form["text"].Text("typed by the program");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(Inner(form, "text"))), "typed by the program");

  form["inner"].ForeColor(colors::kRed);
  GdkRGBA color;
  gtk_style_context_get_color(gtk_widget_get_style_context(Inner(form, "inner")),
                              GTK_STATE_FLAG_NORMAL, &color);
  EXPECT_NEAR(color.red, 1.0, 0.01);
  EXPECT_NEAR(color.blue, 0.0, 0.01);

  // Hidden, the frame uncovers the label under it; shown again, it is back over `under`.
  form["panel"].Visible(false);
  EXPECT_FALSE(gtk_widget_get_visible(Outer(form, "panel")));
  EXPECT_TRUE(PumpUntil([&] { return Near(Snapshot(Client(form)).At(100, 22), colors::kYellow); },
                        milliseconds(2000)));
  form["panel"].Visible(true);
  PumpUntil([&] { return Near(Snapshot(Client(form)).At(180, 70), colors::kBlue); },
            milliseconds(2000));
  Snapshot shot(Client(form));
  EXPECT_TRUE(Near(shot.At(180, 70), colors::kBlue)) << std::hex << shot.At(180, 70);
}

TEST_F(FaceTest, AHandlerMayUnloadItsOwnWindow) {
  Open(BaseLayout("keeper", 100, 100));
  TestForm& form = Open(StackLayout(), [this](TestForm& f) {
    f["inner"].MouseUp = [&f](int, int, float, float) { f.Unload(); };
    f["inner"].Click = [this] { log.push_back("click after unload"); };
    f["btn"].Click = [&f] { f.Unload(); };
  });
  ClickMiddleOf(Outer(form, "inner"));
  EXPECT_TRUE(PumpUntil([&] { return !form.IsLoaded(); }, milliseconds(1500)));
  EXPECT_EQ(face.WindowWidget(form), nullptr);
  EXPECT_TRUE(log.empty()) << "no event reaches a control whose window is gone";

  form.Show();  // loaded anew: a new window
  ASSERT_TRUE(WaitShown(Top(form)));
  ClickMiddleOf(Outer(form, "btn"));
  EXPECT_TRUE(PumpUntil([&] { return !form.IsLoaded(); }, milliseconds(1500)));
  // The pointer's release after the unload: nothing to observe but that nothing breaks.
  Pump(milliseconds(100));
}

TEST_F(FaceTest, TypingIntoATextBoxChangesItsText) {
  TestForm& form = Open(StackLayout());
  GdkRectangle entry = ScreenRect(Outer(form, "text"));
  ClickAt(entry.x + 10, entry.y + 10);
  Command({"xdotool", "type", "--delay", "20", "hello"});
  PumpUntil([&] { return form["text"].Text() == "hello"; }, milliseconds(2000));
  EXPECT_EQ(form["text"].Text(), "hello");
}

}  // namespace
