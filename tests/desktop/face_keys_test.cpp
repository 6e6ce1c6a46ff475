// The keyboard on a window of the desktop face: tab order, keys that activate, the context-menu
// key.
#include "face_fixture.h"

namespace {

using namespace face_test;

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

}  // namespace
