// Combo boxes of the desktop face: the drop-down list and the simple combo with its list.
#include "face_fixture.h"

namespace {

using namespace face_test;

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
    // Some keys must choose nothing: no event to wait for, only the key's time to arrive.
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
  PumpUntil(
      [&] {
        GdkPoint at = RowMiddle(parts.tree, 1);
        return Near(Snapshot(parts.tree).At(at.x + 60, at.y), 0x800000);
      },
      milliseconds(2000));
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

}  // namespace
