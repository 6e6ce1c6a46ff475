// Popup menus of the desktop face.
#include "face_fixture.h"

namespace {

using namespace face_test;

// A navy frame fills the window as a target for right clicks. The hidden menu "ctx" is the popup,
// and the rows that name it as container are its items, in listed order. An "&" in a caption marks
// the mnemonic, which GTK shows as "_".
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
  // The list belongs to GTK and is not freed here. A null result means no menu is showing, and the
  // poller takes that as "try again".
  for (GList* l = gtk_menu_get_for_attach_widget(top); l != nullptr; l = l->next) {
    if (gtk_widget_get_visible(GTK_WIDGET(l->data))) return GTK_WIDGET(l->data);
  }
  return nullptr;
}

TEST_F(FaceTest, APopupMenuShowsItsItemsAndReturnsTheChosenOne) {
  std::vector<std::string> clicked;
  TestForm& form = Open(MenuLayout(), [&](TestForm& f) {
    // Only the right button's mouse-up on the area opens the popup.
    f["area"].MouseUp = [&f](int button, int, float, float) {
      if (button == runtime::kRightButton) f.PopupMenu(f.Get<runtime::MenuItem>("ctx"));
    };
    for (const char* name : {"open", "off", "quit"}) {
      f[name].Click = [&clicked, name] { clicked.push_back(name); };
    }
  });
  // The timeout callback reaches this struct through a pointer, so it lives on the test's stack
  // through both rounds.
  struct Answer {
    GtkWidget* top;
    std::vector<std::string> items;
    std::vector<std::string> keys;
  } answer{Top(form), {}, {"Down", "Return"}};
  // A captureless lambda, so it converts to a GSourceFunc. It polls until the menu is visible,
  // then records each label, writing "-" for a separator and brackets for an insensitive item. It
  // then sends the keys and removes itself. Down then Return picks the first item, "open".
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
  // The timeout is armed before the click so that it is already polling when the menu appears.
  g_timeout_add(100, answerMenu, &answer);
  ClickAt(area.x + 100, area.y + 100, 3);
  PumpUntil([&] { return !clicked.empty(); }, milliseconds(3000));
  // The hidden item "gone" is absent and the disabled one is listed but insensitive.
  EXPECT_EQ(answer.items, (std::vector<std::string>{"_Open", "-", "(Disabled)", "E_xit"}));
  EXPECT_EQ(clicked, std::vector<std::string>{"open"});

  // Dismissed: nothing is chosen.
  answer.keys = {"Escape"};
  // Same poller, now pressing Escape.
  g_timeout_add(100, answerMenu, &answer);
  ClickAt(area.x + 120, area.y + 120, 3);
  PumpUntil([&] { return OpenMenu(Top(form)) == nullptr; }, milliseconds(2000));
  // Dismissed, nothing may be chosen: nothing to wait for.
  Pump(milliseconds(200));
  EXPECT_EQ(clicked, std::vector<std::string>{"open"});
}

}  // namespace
