// The desktop face in-process, on a real X display: window geometry, control places, clipping
// and stacking, pointer routing, property changes, combo boxes, timers, message boxes, popup
// menus, web views and the window services.
#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "modules/DisableX.h"
#include "modules/OnTopBas.h"
#include "runtime/address.h"

namespace {

using namespace desktop_test;
using runtime::ControlKind;
using std::chrono::milliseconds;
namespace colors = runtime::colors;

constexpr runtime::Color kGreen = 0x00C000;

runtime::FormLayout BaseLayout(const std::string& name, int width, int height) {
  runtime::FormLayout layout;
  layout.className = name;
  layout.caption = name;
  layout.clientWidth = width * 15;
  layout.clientHeight = height * 15;
  layout.backColor = colors::kBlack;
  return layout;
}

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

class FaceTest : public ::testing::Test {
 protected:
  desktop::DesktopFace& face = TheFace();
  runtime::Runtime runtime{face.Faces(), "Face Test"};
  std::vector<std::unique_ptr<TestForm>> forms_;  // destroyed before the runtime
  std::vector<std::string> log;

  TestForm& Open(runtime::FormLayout layout, TestForm::Hook bind = {}, TestForm::Hook load = {},
                 bool show = true) {
    forms_.push_back(
        std::make_unique<TestForm>(runtime, std::move(layout), std::move(bind), std::move(load)));
    TestForm& form = *forms_.back();
    if (show) {
      form.Show();
      EXPECT_TRUE(WaitShown(Top(form)));
    } else {
      form.Load();
    }
    return form;
  }
  GtkWidget* Top(const runtime::Form& form) { return face.WindowWidget(form); }
  GtkWidget* Outer(const TestForm& form, const std::string& name) {
    return face.ControlWidget(form[name]);
  }
  GtkWidget* Inner(const TestForm& form, const std::string& name) {
    return face.InnerWidget(form[name]);
  }
  GtkWidget* Client(const runtime::Form& form) { return gtk_bin_get_child(GTK_BIN(Top(form))); }

  // Every pointer event and click of the named controls goes into the log.
  TestForm::Hook Recorder(std::vector<std::string> names) {
    return [this, names](TestForm& form) {
      for (const std::string& name : names) {
        runtime::Control& c = form[name];
        c.MouseUp = [this, name](int b, int s, float x, float y) {
          log.push_back("up " + name + " " + std::to_string(b) + " " + std::to_string(s) + " " +
                        std::to_string(static_cast<int>(x)) + " " +
                        std::to_string(static_cast<int>(y)));
        };
        c.Click = [this, name] { log.push_back("click " + name); };
      }
    };
  }
};

bool Has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

bool SameRect(GdkRectangle a, GdkRectangle b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

std::string Show(GdkRectangle r) {
  return std::to_string(r.x) + "," + std::to_string(r.y) + " " + std::to_string(r.width) + "x" +
         std::to_string(r.height);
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
  Pump(milliseconds(150));
  {
    Snapshot shot(Client(form));
    EXPECT_TRUE(Near(shot.At(100, 22), colors::kYellow));
  }
  form["panel"].Visible(true);
  Pump(milliseconds(150));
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
  GdkRectangle client = ScreenRect(Client(form));
  ClickAt(client.x + 65, client.y + 30);
  EXPECT_TRUE(PumpUntil([&] { return !form.IsLoaded(); }, milliseconds(1500)));
  EXPECT_EQ(face.WindowWidget(form), nullptr);
  EXPECT_TRUE(log.empty()) << "no event reaches a control whose window is gone";

  form.Show();  // loaded anew: a new window
  ASSERT_TRUE(WaitShown(Top(form)));
  client = ScreenRect(Client(form));
  ClickAt(client.x + 170, client.y + 98);
  EXPECT_TRUE(PumpUntil([&] { return !form.IsLoaded(); }, milliseconds(1500)));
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

runtime::FormLayout ComboLayout() {
  runtime::FormLayout layout = BaseLayout("combos", 400, 200);
  auto list = Row(ControlKind::ComboBox, "list", Px(10, 10, 150, 21));
  list.comboStyle = runtime::ComboStyle::DropDownList;
  list.items = {"one", "two", "three"};
  auto simple = Row(ControlKind::ComboBox, "simple", Px(200, 10, 150, 120));
  simple.comboStyle = runtime::ComboStyle::Simple;
  simple.items = {"Velvet Den", "Dual Login", "Gameroom", "Westside Chat"};
  layout.controls = {list, simple};
  return layout;
}

TEST_F(FaceTest, ADropDownListReportsTheUsersChoiceOnce) {
  int clicks = 0;
  TestForm& form = Open(ComboLayout(), [&](TestForm& f) { f["list"].Click = [&] { ++clicks; }; });
  auto& list = form.Get<runtime::ComboBox>("list");
  GtkWidget* box = Inner(form, "list");
  EXPECT_FALSE(GTK_IS_ENTRY(gtk_bin_get_child(GTK_BIN(box)))) << "a list cannot be typed into";

  gtk_combo_box_set_active(GTK_COMBO_BOX(box), 2);  // as the popup does when the user picks
  EXPECT_EQ(list.ListIndex(), 2);
  EXPECT_EQ(list.Text(), "three");
  EXPECT_EQ(clicks, 1);

  list.UserSelect(0);  // the model's own selection shows, and is not reported back
  EXPECT_EQ(gtk_combo_box_get_active(GTK_COMBO_BOX(box)), 0);
  EXPECT_EQ(clicks, 2);
}

// The edit field and the list of a simple combo.
struct SimpleParts {
  GtkWidget* entry = nullptr;
  GtkWidget* tree = nullptr;
};

SimpleParts PartsOf(GtkWidget* panel) {
  std::array<GtkWidget*, 2> parts{};
  gtk_container_forall(
      GTK_CONTAINER(panel),
      [](GtkWidget* child, gpointer found) {
        auto* widgets = static_cast<GtkWidget**>(found);
        if (GTK_IS_ENTRY(child)) widgets[0] = child;
        if (GTK_IS_SCROLLED_WINDOW(child)) widgets[1] = gtk_bin_get_child(GTK_BIN(child));
      },
      parts.data());
  return {parts[0], parts[1]};
}

// The middle of a list's row, in the list widget's coordinates.
GdkPoint RowMiddle(GtkWidget* tree, int row) {
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  GdkRectangle cell;
  gtk_tree_view_get_background_area(GTK_TREE_VIEW(tree), path, nullptr, &cell);
  gtk_tree_path_free(path);
  GdkPoint at{0, 0};
  gtk_tree_view_convert_bin_window_to_widget_coords(GTK_TREE_VIEW(tree), cell.x + 40,
                                                    cell.y + cell.height / 2, &at.x, &at.y);
  return at;
}

TEST_F(FaceTest, ASimpleComboTakesTypingAndSelectionsByKeyAndMouse) {
  int clicks = 0;
  TestForm& form = Open(ComboLayout(), [&](TestForm& f) { f["simple"].Click = [&] { ++clicks; }; });
  auto& combo = form.Get<runtime::ComboBox>("simple");
  auto [entry, tree] = PartsOf(Inner(form, "simple"));
  ASSERT_NE(entry, nullptr);
  ASSERT_NE(tree, nullptr);
  GdkRectangle fieldPlace = Allocation(entry);
  EXPECT_EQ(Allocation(gtk_widget_get_parent(tree)).y, fieldPlace.y + fieldPlace.height)
      << "the list lies right under the field";

  // Typing: the text and nothing else.
  GdkRectangle field = ScreenRect(entry);
  ClickAt(field.x + 20, field.y + 8);
  Command({"xdotool", "type", "--delay", "20", "Dual"});
  PumpUntil([&] { return combo.Text() == "Dual"; }, milliseconds(2000));
  EXPECT_EQ(combo.Text(), "Dual");
  EXPECT_EQ(combo.ListIndex(), -1);
  EXPECT_EQ(clicks, 0);

  // The arrow keys walk the list; each step is a selection.
  Command({"xdotool", "key", "Down"});
  PumpUntil([&] { return clicks == 1; }, milliseconds(1500));
  EXPECT_EQ(combo.ListIndex(), 0);
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Velvet Den");
  Command({"xdotool", "key", "Down"});
  PumpUntil([&] { return clicks == 2; }, milliseconds(1500));
  EXPECT_EQ(combo.ListIndex(), 1);

  // A click on an entry of the list.
  GdkPoint row = RowMiddle(tree, 3);
  GdkRectangle where = ScreenRect(tree);
  ClickAt(where.x + row.x, where.y + row.y);
  PumpUntil([&] { return clicks == 3; }, milliseconds(1500));
  EXPECT_EQ(combo.ListIndex(), 3);
  EXPECT_EQ(combo.Text(), "Westside Chat");
  EXPECT_STREQ(gtk_entry_get_text(GTK_ENTRY(entry)), "Westside Chat");
}

TEST_F(FaceTest, ASimpleCombosListChoosesOnEveryClickAndShowsTheChoice) {
  std::vector<std::string> chosen;
  runtime::FormLayout layout = ComboLayout();
  layout.controls[1].foreColor = colors::kBlue;  // as the room picker's list
  layout.controls[1].backColor = colors::kBlack;
  TestForm& form = Open(layout, [&](TestForm& f) {
    f["simple"].Click = [&] { chosen.push_back(f["simple"].Text()); };
  });
  auto& combo = form.Get<runtime::ComboBox>("simple");
  SimpleParts parts = PartsOf(Inner(form, "simple"));
  ASSERT_NE(parts.tree, nullptr);
  GdkRectangle where = ScreenRect(parts.tree);
  auto click = [&](int row) {
    GdkPoint at = RowMiddle(parts.tree, row);
    MoveTo(where.x + 2, where.y + 2);
    ClickAt(where.x + at.x, where.y + at.y);
  };
  auto key = [&](const char* name) {
    Command({"xdotool", "key", name});
    Pump(milliseconds(150));
  };
  struct Step {
    const char* what;
    std::function<void()> act;
    std::vector<std::string> chosen;
    int selected;
  };
  const std::vector<Step> steps = {
      {"a click on an entry", [&] { click(3); }, {"Westside Chat"}, 3},
      {"a click on the entry already chosen",
       [&] { click(3); },
       {"Westside Chat", "Westside Chat"},
       3},
      {"an arrow key chooses the entry next to the chosen one",
       [&] { key("Up"); },
       {"Westside Chat", "Westside Chat", "Gameroom"},
       2},
      {"the other keys move the cursor and choose nothing",
       [&] { key("Home"); },
       {"Westside Chat", "Westside Chat", "Gameroom"},
       2},
      {"Enter chooses the entry at the cursor",
       [&] { key("Return"); },
       {"Westside Chat", "Westside Chat", "Gameroom", "Velvet Den"},
       0},
      {"Space too",
       [&] {
         key("Down");
         key("space");
       },
       {"Westside Chat", "Westside Chat", "Gameroom", "Velvet Den", "Dual Login", "Dual Login"},
       1},
      {"Enter on the chosen entry chooses it again",
       [&] { key("Return"); },
       {"Westside Chat", "Westside Chat", "Gameroom", "Velvet Den", "Dual Login", "Dual Login",
        "Dual Login"},
       1},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act();
    PumpUntil([&] { return chosen.size() >= step.chosen.size(); }, milliseconds(1500));
    EXPECT_EQ(chosen, step.chosen);
    EXPECT_EQ(combo.ListIndex(), step.selected);
  }

  // The chosen entry is shown in the highlight colours, white on navy; the others on black.
  Pump(milliseconds(200));
  Snapshot shot(parts.tree);
  for (int row = 0; row < 4; ++row) {
    GdkPoint at = RowMiddle(parts.tree, row);
    runtime::Color back = shot.At(at.x + 60, at.y);
    if (row == 1) {
      EXPECT_TRUE(Near(back, 0x800000)) << "row " << row << ": " << std::hex << back;
    } else {
      EXPECT_TRUE(Near(back, colors::kBlack)) << "row " << row << ": " << std::hex << back;
    }
  }
}

// Controls of every kind that takes the focus, one under a frame listed before it, one cut off at
// its frame's edge, and a lid that covers a button when shown. Tab indexes in brackets:
//   cover  frame (0,0) 200x150          hidden  button under it [1]
//   lid    frame over `go`, not shown
//   panel  frame (0,160) 400x140: go [5], link [3], note [2] (a label that answers no click),
//          field [4], choice [6] (a list), rooms [7] (a simple combo), far [8] (past the edge)
runtime::FormLayout KeysLayout() {
  runtime::FormLayout layout = BaseLayout("keys", 400, 300);
  auto row = [](ControlKind kind, const char* name, runtime::Rect rect, const char* container,
                int tab) {
    auto r = Row(kind, name, rect, container);
    r.tabIndex = tab;
    return r;
  };
  auto cover = row(ControlKind::Frame, "cover", Px(0, 0, 200, 150), "", 0);
  cover.backColor = colors::kNavy;
  auto hidden = row(ControlKind::CommandButton, "hidden", Px(10, 10, 80, 20), "", 1);
  hidden.caption = "Hidden";
  auto lid = row(ControlKind::Frame, "lid", Px(5, 165, 90, 30), "", 0);
  lid.visible = false;
  auto go = row(ControlKind::CommandButton, "go", Px(10, 10, 80, 20), "panel", 5);
  go.caption = "Go";
  auto link = row(ControlKind::Label, "link", Px(100, 10, 60, 20), "panel", 3);
  link.caption = "link";
  auto note = row(ControlKind::Label, "note", Px(170, 10, 60, 20), "panel", 2);
  note.caption = "note";
  auto choice = row(ControlKind::ComboBox, "choice", Px(120, 40, 100, 21), "panel", 6);
  choice.comboStyle = runtime::ComboStyle::DropDownList;
  choice.items = {"a", "b"};
  auto rooms = row(ControlKind::ComboBox, "rooms", Px(240, 10, 150, 120), "panel", 7);
  rooms.comboStyle = runtime::ComboStyle::Simple;
  rooms.items = {"one", "two", "three"};
  layout.controls = {cover,
                     hidden,
                     lid,
                     row(ControlKind::Frame, "panel", Px(0, 160, 400, 140), "", 2),
                     go,
                     link,
                     note,
                     row(ControlKind::TextBox, "field", Px(10, 40, 100, 21), "panel", 4),
                     choice,
                     rooms,
                     row(ControlKind::TextBox, "far", Px(10, 200, 100, 21), "panel", 8)};
  return layout;
}

class KeysTest : public FaceTest {
 protected:
  TestForm& OpenKeys() {
    TestForm& form = Open(KeysLayout(), [this](TestForm& f) {
      Recorder({"hidden", "go", "link", "panel"})(f);
      f["rooms"].Click = [this, &f] { log.push_back("click rooms " + f["rooms"].Text()); };
    });
    form.Peer()->Present();
    EXPECT_TRUE(PumpUntil([&] { return ActiveWindow() == XidOf(Top(form)); }));
    return form;
  }
  // Each row: keys pressed in turn, then exactly what the handlers logged, nothing more.
  struct KeysAndLog {
    const char* keys;
    std::vector<std::string> expected;
  };
  void ExpectKeys(const std::vector<KeysAndLog>& cases) {
    for (const KeysAndLog& c : cases) {
      log.clear();
      Key(c.keys);
      PumpUntil([&] { return log.size() >= c.expected.size(); }, milliseconds(1500));
      Pump(milliseconds(200));  // and nothing more comes
      EXPECT_EQ(log, c.expected) << c.keys;
    }
  }
  void Key(const std::string& keys) { PressKeys(keys, 60); }
  // The control whose widget has the window's focus ("rooms/list" for a simple combo's list),
  // "" when none has it.
  std::string Focused(const TestForm& form) {
    GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(Top(form)));
    if (focus == nullptr) return "";
    for (const auto& control : form.Controls()) {
      GtkWidget* inner = face.InnerWidget(*control);
      if (control->Kind() == ControlKind::Frame || inner == nullptr ||
          (focus != inner && !gtk_widget_is_ancestor(focus, inner))) {
        continue;
      }
      return control->Name() + (GTK_IS_TREE_VIEW(focus) ? "/list" : "");
    }
    return "?";
  }
  std::vector<std::string> TabWalk(const TestForm& form, const char* key, int steps) {
    std::vector<std::string> seen;
    for (int i = 0; i < steps; ++i) {
      const std::string before = Focused(form);
      Key(key);
      PumpUntil([&] { return Focused(form) != before; }, milliseconds(1000));
      seen.push_back(Focused(form));
    }
    return seen;
  }
};

TEST_F(KeysTest, TabVisitsWhatTakesTheFocusInTabOrderAndNothingCovered) {
  TestForm& form = OpenKeys();
  EXPECT_EQ(Focused(form), "link") << "the window shows with the focus on the first in tab order";
  using Walk = std::vector<std::string>;
  EXPECT_EQ(TabWalk(form, "Tab", 6),
            (Walk{"field", "go", "choice", "rooms", "rooms/list", "link"}));
  EXPECT_EQ(TabWalk(form, "shift+Tab", 3), (Walk{"rooms/list", "rooms", "choice"}));

  // Covered or cut off, a control refuses the focus however it is asked.
  for (const char* name : {"hidden", "far", "note"}) {
    gtk_widget_grab_focus(Inner(form, name));
    EXPECT_EQ(Focused(form), "choice") << name;
    EXPECT_FALSE(gtk_widget_get_can_focus(Inner(form, name))) << name;
  }
  // Uncovered, it takes its place in the order.
  form["cover"].Visible(false);
  EXPECT_EQ(TabWalk(form, "Tab", 4), (Walk{"rooms", "rooms/list", "hidden", "link"}));

  // A control that something comes to cover loses the focus, and keys reach it no more.
  EXPECT_EQ(TabWalk(form, "Tab", 2), (Walk{"field", "go"}));
  form["lid"].Visible(true);
  EXPECT_EQ(Focused(form), "");
  log.clear();
  Key("Return");
  Key("space");
  EXPECT_TRUE(log.empty()) << log.front();
  EXPECT_EQ(TabWalk(form, "Tab", 1), (Walk{"hidden"}));
}

TEST_F(KeysTest, EnterAndSpaceClickButtonsAndLinksAndChooseInTheList) {
  OpenKeys();
  // From the link: Enter, Space; on to the button; on to the simple combo's list, where End
  // moves the cursor and Enter chooses, and an arrow key chooses as it moves.
  ExpectKeys({
      {"Return", {"click link"}},
      {"space", {"click link"}},
      {"Tab Tab Return", {"click go"}},
      {"space", {"click go"}},
      {"Tab Tab Tab End Return", {"click rooms three"}},
      {"Up space", {"click rooms two", "click rooms two"}},
  });
}

TEST_F(KeysTest, TheContextMenuKeyComesAsARightClickOnTheFocusedControlOrItsFrame) {
  OpenKeys();
  // The right button's mouse-up, in the middle of the focused control, in twips: the link is
  // 60x20 pixels, the button 80x20. The list box answers no mouse-up: its frame gets it, at the
  // box's middle in the frame. The text field has a menu of its own; F10 alone is no right click.
  ExpectKeys({
      {"shift+F10", {"up link 2 0 450 150"}},
      {"Tab Tab Menu", {"up go 2 0 600 150"}},
      {"Tab shift+F10", {"up panel 2 0 2550 757"}},
      {"shift+Tab shift+Tab shift+F10 Escape", {}},
      {"F10", {}},
  });
}

TEST_F(FaceTest, TimersShareOneWakeUpPerDueTimeAndNeverTickEarly) {
  std::vector<gint64> fast;
  std::vector<gint64> twin;
  std::vector<gint64> slow;
  gint64 loaded = 0;
  runtime::FormLayout layout = BaseLayout("timers", 100, 100);
  auto timer = [](const char* name, int interval) {
    auto row = Row(ControlKind::Timer, name, {});
    row.interval = interval;
    return row;
  };
  layout.controls = {timer("fast", 50), timer("twin", 50), timer("slow", 120),
                     Row(ControlKind::Label, "count", Px(0, 0, 50, 20))};
  Open(
      layout,
      [&](TestForm& f) {
        // Each tick shows itself: a tick that changed nothing would make its timer quiet.
        auto record = [&f](std::vector<gint64>& ticks) {
          ticks.push_back(g_get_monotonic_time());
          f.Get<runtime::Label>("count").Caption(std::to_string(ticks.size()));
        };
        f.Get<runtime::Timer>("fast").OnTimer = [&, record] { record(fast); };
        f.Get<runtime::Timer>("twin").OnTimer = [&, record] { record(twin); };
        f.Get<runtime::Timer>("slow").OnTimer = [&, record] { record(slow); };
      },
      [&](TestForm&) { loaded = g_get_monotonic_time(); }, false);
  std::uint64_t before = face.TimerWakeups();
  Pump(milliseconds(420));
  std::uint64_t wakeups = face.TimerWakeups() - before;
  ASSERT_GE(fast.size(), 5u);
  EXPECT_GE(slow.size(), 2u);
  EXPECT_LE(fast.size(), 9u);
  EXPECT_GE(fast.front() - loaded, 50000) << "no tick before its interval";
  EXPECT_LT(fast.front() - loaded, 50000 + 60000);
  std::size_t ticks = fast.size() + twin.size() + slow.size();
  EXPECT_LT(wakeups, ticks) << "timers due together share a wake-up";
  EXPECT_GE(wakeups, fast.size());
}

// The message box that is open now, or nullptr.
GtkWidget* OpenMessageBox() {
  GtkWidget* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l != nullptr; l = l->next) {
    auto* widget = static_cast<GtkWidget*>(l->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) found = widget;
  }
  g_list_free(tops);
  return found;
}

TEST_F(FaceTest, AMessageBoxWaitsForOkWhileTimersTick) {
  int ticks = 0;
  runtime::FormLayout layout = BaseLayout("boxowner", 200, 100);
  auto timer = Row(ControlKind::Timer, "tick", {});
  timer.interval = 20;
  layout.controls = {timer};
  TestForm& form =
      Open(layout, [&](TestForm& f) { f.Get<runtime::Timer>("tick").OnTimer = [&] { ++ticks; }; });

  struct Seen {
    std::string title, text;
    GtkWindow* owner = nullptr;
    int type = -1;
    bool ok = false, cancel = false;
    int ticksWhileOpen = 0;
  } seen;
  struct Check {
    Seen* seen;
    int* ticks;
    int start;
  } check{&seen, &ticks, 0};
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Check*>(data);
        GtkWidget* box = OpenMessageBox();
        if (box == nullptr) return G_SOURCE_CONTINUE;
        if (c->start == 0) {
          c->start = *c->ticks + 1;  // look again after a while: the timer must go on
          return G_SOURCE_CONTINUE;
        }
        if (*c->ticks < c->start + 5) return G_SOURCE_CONTINUE;
        c->seen->ticksWhileOpen = *c->ticks - c->start;
        c->seen->title = gtk_window_get_title(GTK_WINDOW(box));
        gchar* text = nullptr;
        int type = 0;
        g_object_get(box, "text", &text, "message-type", &type, nullptr);
        c->seen->text = text != nullptr ? text : "";
        g_free(text);
        c->seen->type = type;
        c->seen->owner = gtk_window_get_transient_for(GTK_WINDOW(box));
        c->seen->ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        c->seen->cancel =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL) ||
            gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CLOSE);
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &check);
  runtime.MsgBox("Something happened.");
  EXPECT_EQ(seen.title, "Face Test");
  EXPECT_EQ(seen.text, "Something happened.");
  EXPECT_EQ(seen.type, GTK_MESSAGE_OTHER) << "no icon";
  EXPECT_EQ(seen.owner, GTK_WINDOW(Top(form)));
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(seen.cancel);
  EXPECT_GE(seen.ticksWhileOpen, 5);
  EXPECT_EQ(OpenMessageBox(), nullptr);
}

// A box that a timer's handler opens holds that handler, not the clock: the other timers go on,
// and the handler is not entered again until its box is answered.
TEST_F(FaceTest, AMessageBoxOpenedByATickLetsOtherTimersTick) {
  struct Watch {
    int ticks = 0;
    int warnings = 0;
    int start = -1;  // the ticks when the box was first seen
    gint64 opened = 0;
    int ticksWhileOpen = -1;
    int warningsWhileOpen = -1;
  } watch;
  runtime::FormLayout layout = BaseLayout("tickbox", 200, 100);
  auto tick = Row(ControlKind::Timer, "tick", {});
  tick.interval = 20;
  auto warn = Row(ControlKind::Timer, "warn", {});
  warn.interval = 20;  // due together with "tick": one wake-up runs both
  layout.controls = {tick, warn, Row(ControlKind::Label, "count", Px(0, 0, 50, 20))};
  // The box's own loop runs inside the tick, which may come while the window is still being
  // shown: it is watched and answered from a timeout, set first, once the other timer has ticked
  // a few times, or after two seconds if it does not.
  guint answer = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        GtkWidget* box = OpenMessageBox();
        if (box == nullptr) return G_SOURCE_CONTINUE;
        if (w->start < 0) {
          w->start = w->ticks;
          w->opened = g_get_monotonic_time();
        }
        if (w->ticks < w->start + 5 && g_get_monotonic_time() - w->opened < 2 * G_USEC_PER_SEC) {
          return G_SOURCE_CONTINUE;
        }
        w->ticksWhileOpen = w->ticks - w->start;
        w->warningsWhileOpen = w->warnings;
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        return G_SOURCE_CONTINUE;
      },
      &watch);
  Open(layout, [&](TestForm& f) {
    // Each tick shows itself: a tick that changed nothing would make its timer quiet.
    f.Get<runtime::Timer>("tick").OnTimer = [&] {
      f.Get<runtime::Label>("count").Caption(std::to_string(++watch.ticks));
    };
    f.Get<runtime::Timer>("warn").OnTimer = [&] {
      if (++watch.warnings == 1) runtime.MsgBox("Not allowed.");
    };
  });
  EXPECT_TRUE(PumpUntil([&] { return watch.warnings >= 2; }, std::chrono::seconds(10)))
      << "the handler ticks again once its box is answered";
  g_source_remove(answer);
  EXPECT_GE(watch.ticksWhileOpen, 5) << "the other timer stopped while the box was open";
  EXPECT_EQ(watch.warningsWhileOpen, 1) << "the handler waits for its own box";
}

runtime::FormLayout MenuLayout() {
  runtime::FormLayout layout = BaseLayout("menus", 300, 200);
  auto area = Row(ControlKind::Frame, "area", Px(0, 0, 300, 200));
  area.backColor = colors::kNavy;
  auto menu = Row(ControlKind::Menu, "ctx", {});
  menu.caption = "context";
  menu.visible = false;
  auto item = [](const char* name, const char* caption) {
    auto row = Row(ControlKind::Menu, name, {}, "ctx");
    row.caption = caption;
    return row;
  };
  auto disabled = item("off", "Disabled");
  disabled.enabled = false;
  auto hidden = item("gone", "Hidden");
  hidden.visible = false;
  layout.controls = {area,     menu,   item("open", "&Open"), item("sep", "-"),
                     disabled, hidden, item("quit", "E&xit")};
  return layout;
}

// The popup menu of a window that is open now.
GtkWidget* OpenMenu(GtkWidget* top) {
  for (GList* l = gtk_menu_get_for_attach_widget(top); l != nullptr; l = l->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(l->data))) return GTK_WIDGET(l->data);
  }
  return nullptr;
}

TEST_F(FaceTest, APopupMenuShowsItsItemsAndReturnsTheChosenOne) {
  std::vector<std::string> clicked;
  TestForm& form = Open(MenuLayout(), [&](TestForm& f) {
    f["area"].MouseUp = [&f](int button, int, float, float) {
      if (button == runtime::kRightButton) f.PopupMenu(f.Get<runtime::MenuItem>("ctx"));
    };
    for (const char* name : {"open", "off", "quit"}) {
      f[name].Click = [&clicked, name] { clicked.push_back(name); };
    }
  });
  struct Answer {
    GtkWidget* top;
    std::vector<std::string> items;
    std::vector<std::string> keys;
  } answer{Top(form), {}, {"Down", "Return"}};
  auto answerMenu = [](gpointer data) -> gboolean {
    auto* a = static_cast<Answer*>(data);
    GtkWidget* menu = OpenMenu(a->top);
    if (menu == nullptr) return G_SOURCE_CONTINUE;
    a->items.clear();
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* l = children; l != nullptr; l = l->next) {
      auto* item = GTK_WIDGET(l->data);
      if (GTK_IS_SEPARATOR_MENU_ITEM(item)) {
        a->items.push_back("-");
      } else {
        std::string label = gtk_menu_item_get_label(GTK_MENU_ITEM(item));
        a->items.push_back(gtk_widget_get_sensitive(item) ? label : "(" + label + ")");
      }
    }
    g_list_free(children);
    std::vector<std::string> argv = {"xdotool", "key"};
    argv.insert(argv.end(), a->keys.begin(), a->keys.end());
    Command(argv);
    return G_SOURCE_REMOVE;
  };

  GdkRectangle area = ScreenRect(Outer(form, "area"));
  g_timeout_add(100, answerMenu, &answer);
  ClickAt(area.x + 100, area.y + 100, 3);
  PumpUntil([&] { return !clicked.empty(); }, milliseconds(3000));
  EXPECT_EQ(answer.items, (std::vector<std::string>{"_Open", "-", "(Disabled)", "E_xit"}));
  EXPECT_EQ(clicked, std::vector<std::string>{"open"});

  // Dismissed: nothing is chosen.
  answer.keys = {"Escape"};
  g_timeout_add(100, answerMenu, &answer);
  ClickAt(area.x + 120, area.y + 120, 3);
  PumpUntil([&] { return OpenMenu(Top(form)) == nullptr; }, milliseconds(2000));
  Pump(milliseconds(200));
  EXPECT_EQ(clicked, std::vector<std::string>{"open"});
}

TEST_F(FaceTest, WebViewsLoadWebAndLocalAddresses) {
  runtime::FormLayout layout = BaseLayout("web", 300, 200);
  layout.controls = {Row(ControlKind::WebBrowser, "view", Px(-10, -30, 320, 240))};
  TestForm& form = Open(layout);
  auto& view = form.Get<runtime::WebBrowser>("view");
  EXPECT_EQ(view.LocationURL(), "");

  view.Navigate("about:blank");
  EXPECT_TRUE(PumpUntil([&] { return view.LocationURL() == "about:blank"; }));

  // A page beside the program, with a space in its name: loaded as a file address.
  std::string page = face.AppPath() + "/face test page.html";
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
    Pump(milliseconds(300));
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
  Pump(milliseconds(200));
  EXPECT_TRUE(locked.IsLoaded());
  EXPECT_TRUE(gtk_widget_get_mapped(Top(locked)));
  EXPECT_FALSE(closable.IsLoaded()) << "with its Close item, the window closes";

  // Alt+F4 on the active window.
  locked.Peer()->Present();
  PumpUntil([&] { return ActiveWindow() == XidOf(Top(locked)); }, milliseconds(2000));
  Command({"xdotool", "key", "alt+F4"});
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
      Pump(milliseconds(500));
      EXPECT_TRUE(hidden());
      EXPECT_FALSE(viewable());
    } else {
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
  Pump(milliseconds(300));
  unsigned long xid = XidOf(top);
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
  runtime::ScreenMetrics screen = face.Screen();
  EXPECT_EQ(screen.widthTwips, 1280 * 15);
  EXPECT_EQ(screen.heightTwips, 1024 * 15);
  EXPECT_EQ(screen.twipsPerPixelX, 15);
  gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
  gchar* folder = g_path_get_dirname(exe);
  EXPECT_EQ(face.AppPath(), folder);
  g_free(folder);
  g_free(exe);
  auto now = std::chrono::duration_cast<std::chrono::microseconds>(face.Now().time_since_epoch());
  EXPECT_NEAR(static_cast<double>(now.count()), static_cast<double>(g_get_monotonic_time()), 5000)
      << "the runtime's clock is GLib's monotonic clock";
}

}  // namespace
