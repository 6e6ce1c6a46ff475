// The keyboard: which controls take the focus and in what order Tab visits them, on small layouts
// and on the real windows, and the context-menu key, which comes as a right click would.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "forms/config.h"
#include "program.h"
#include "runtime/reach.h"

using testing::ElementsAre;
using testing::IsEmpty;
using testing_support::Program;

namespace {

using K = runtime::ControlKind;
using Names = std::vector<std::string>;

// Plain gives Link and Picture an empty Click handler. That lets the tests show that a label with
// a click handler takes the focus while Note, a label without one, does not. A name that Find does
// not return is skipped, so Plain can bind any layout.
class Plain : public runtime::Form {
 public:
  using runtime::Form::Form;

 protected:
  void Bind() override {
    for (const char* name : {"Link", "Picture"}) {
      if (runtime::Control* c = Find(name)) c->Click = [] {};
    }
  }
};

// Every kind of control, some covered, some out of sight, in a scrambled tab order.
runtime::FormLayout MixedLayout() {
  runtime::FormLayout layout;
  layout.className = "mixed";
  layout.clientWidth = 6000;
  layout.clientHeight = 4000;
  // Cover spans 0..2000 by 0..1000 and so overlaps Under at 100..1000 by 100..400. Panel's
  // children are placed inside Panel, which is 2800 high, so Beyond, starting at 3000, lies past
  // its edge. Offscreen starts at 5000, below the 4000-high client area. Tick has no rect.
  // Untabbed has no tab index.
  layout.controls = {
      {.kind = K::Frame, .name = "Cover", .rect = {0, 0, 2000, 1000}, .tabIndex = 0},
      {.kind = K::CommandButton, .name = "Under", .rect = {100, 100, 900, 300}, .tabIndex = 1},
      {.kind = K::Frame, .name = "Panel", .rect = {0, 1200, 6000, 2800}, .tabIndex = 2},
      {.kind = K::CommandButton,
       .name = "Go",
       .container = "Panel",
       .rect = {0, 0, 900, 300},
       .tabIndex = 9},
      {.kind = K::TextBox,
       .name = "Field",
       .container = "Panel",
       .rect = {1000, 0, 900, 300},
       .tabIndex = 4},
      {.kind = K::ComboBox,
       .name = "Choice",
       .container = "Panel",
       .rect = {2000, 0, 900, 300},
       .tabIndex = 7},
      {.kind = K::WebBrowser,
       .name = "View",
       .container = "Panel",
       .rect = {0, 400, 2000, 1000},
       .tabIndex = 3},
      {.kind = K::Label,
       .name = "Link",
       .container = "Panel",
       .rect = {3000, 0, 900, 300},
       .caption = "link",
       .tabIndex = 5},
      {.kind = K::Label,
       .name = "Note",
       .container = "Panel",
       .rect = {4000, 0, 900, 300},
       .caption = "note",
       .tabIndex = 6},
      {.kind = K::Image,
       .name = "Picture",
       .container = "Panel",
       .rect = {3000, 400, 900, 900},
       .tabIndex = 8},
      {.kind = K::ProgressBar,
       .name = "Bar",
       .container = "Panel",
       .rect = {4000, 400, 900, 300},
       .tabIndex = 10},
      {.kind = K::TextBox,
       .name = "Beyond",
       .container = "Panel",
       .rect = {0, 3000, 900, 300},
       .tabIndex = 11},
      {.kind = K::TextBox, .name = "Offscreen", .rect = {0, 5000, 900, 300}, .tabIndex = 12},
      {.kind = K::Timer, .name = "Tick", .interval = 100},
      {.kind = K::CommandButton,
       .name = "Untabbed",
       .container = "Panel",
       .rect = {5000, 0, 900, 300}},
  };
  return layout;
}

// The members are built in declaration order. The runtime needs the face, the user needs both, and
// the form needs the runtime and the layout, so layout must stay declared before form.
struct Mixed {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Mixed"};
  headless::User user{runtime, face};
  runtime::FormLayout layout = MixedLayout();
  Plain form{runtime, layout};
  Mixed() {
    runtime.Dispatch([&] { form.Show(); });
  }
  // Set changes one control's visibility and enabled state within a single dispatched step. The
  // name must be in the layout, because Find's result is used without a check.
  void Set(const std::string& name, bool visible, bool enabled) {
    runtime.Dispatch([&] {
      form.Find(name)->Visible(visible);
      form.Find(name)->Enabled(enabled);
    });
  }
};

// Among tab indices, frames (0, 2), the covered Under (1), Note (6), Bar (10), Beyond (11) and
// Offscreen (12) drop out. That leaves View 3, Field 4, Link 5, Choice 7, Picture 8 and Go 9 in
// index order, with Untabbed appended at the end.
TEST(TabOrder, FollowsTheTabIndexOverWhatTakesTheFocusNow) {
  Mixed m;
  // Under: beneath the frame listed before it. Note: a label that answers no click. Beyond: cut
  // off at its frame's edge. Offscreen: below the client area. Untabbed: no tab index, so last.
  EXPECT_THAT(m.user.TabOrder(m.form),
              ElementsAre("View", "Field", "Link", "Choice", "Picture", "Go", "Untabbed"));

  struct Case {
    const char* what;
    std::string control;
    bool visible, enabled;
    Names order;
  };
  const std::vector<Case> cases = {
      {"the cover hidden uncovers what lay under it",
       "Cover",
       false,
       true,
       {"Under", "View", "Field", "Link", "Choice", "Picture", "Go", "Untabbed"}},
      {"a hidden control",
       "Field",
       false,
       true,
       {"View", "Link", "Choice", "Picture", "Go", "Untabbed"}},
      {"a disabled control",
       "Go",
       true,
       false,
       {"View", "Field", "Link", "Choice", "Picture", "Untabbed"}},
      {"a disabled frame takes its controls with it", "Panel", true, false, {}},
      {"a hidden frame too", "Panel", false, true, {}},
  };
  // Each case starts from a fresh Mixed so that one case's change does not leak into the next.
  // Hiding Cover puts Under, index 1, first. Hiding or disabling Panel empties the order, because
  // every remaining candidate is inside Panel.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Mixed fresh;
    fresh.Set(c.control, c.visible, c.enabled);
    EXPECT_EQ(fresh.user.TabOrder(fresh.form), c.order);
  }
}

// After Hide the window's order is empty, yet TakesFocus still accepts Go. So the emptiness comes
// from the window not being shown, not from the control's own rule.
TEST(TabOrder, AWindowThatIsNotShownHasNone) {
  Mixed m;
  m.runtime.Dispatch([&] { m.form.Hide(); });
  EXPECT_THAT(m.user.TabOrder(m.form), IsEmpty());
  EXPECT_TRUE(runtime::TakesFocus(m.form, *m.form.Find("Go"))) << "the rule itself is the window's";
}

// --- The real windows

const Names kSidePanel = {"chat",     "paypal",   "Combo1", "Label2", "Command3",
                          "Command1", "Command2", "Label4", "Label5", "Label7",
                          "Label9",   "Label10",  "Label8"};

// Right after start, Main offers only Command4. After 5100 ms of virtual time the picker offers
// ComboBox1 and Main is unchanged. Clicking Command4 opens the about window, whose only stop is
// Image1. Choosing a room gives Main the kSidePanel order and leaves the picker with none.
TEST(TabOrder, TheSplashLeavesOnlyAboutAndTheChosenRoomUncoversTheSidePanel) {
  Program program;
  ASSERT_TRUE(program.Start());
  // Under the splash: the chat view, the side panel; out of sight: the resolution and address
  // boxes.
  EXPECT_EQ(program.user.TabOrder(program.Main()), Names{"Command4"});
  ASSERT_TRUE(program.Advance(5100));
  EXPECT_EQ(program.user.TabOrder(program.Picker()), Names{"ComboBox1"});
  EXPECT_EQ(program.user.TabOrder(program.Main()), Names{"Command4"});

  program.user.Click(program.Main(), "Command4");
  EXPECT_EQ(program.user.TabOrder(program.user.Window("about")), Names{"Image1"});

  program.user.Select(program.Picker(), "ComboBox1", "Westside Chat");
  EXPECT_EQ(program.user.TabOrder(program.Main()), kSidePanel);
  EXPECT_THAT(program.user.TabOrder(program.Picker()), IsEmpty()) << "the picker went away";
}

// Each case starts the program, advances 5100 ms, and optionally chooses a room. It then presses
// the key on the named window with the named control focused. A case expects one popup or none,
// and every popup shown carries the same eight entries in order.
TEST(ContextMenuKey, OpensThePopupWhereARightClickOnTheFocusedControlWould) {
  struct Case {
    const char* what;
    bool roomChosen;
    std::string window;
    std::string focused;
    bool popup;
  };
  const std::vector<Case> cases = {
      {"About, on the splash", false, "browser", "Command4", true},
      {"a contact, in its frame", true, "browser", "Label4", true},
      {"Go Now!", true, "browser", "Label2", true},
      {"the fan-site chooser", true, "browser", "Combo1", true},
      {"Clone, in the menu frame", true, "browser", "Command1", true},
      {"the chat view: no container, and the client area answers nothing", true, "browser", "chat",
       false},
      {"no control has the focus", true, "browser", "", false},
      {"the room picker has no popup", false, "rooms", "ComboBox1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program program;
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(program.Advance(5100));
    // Choosing a room is what makes the side panel's controls focusable. ContextMenuKey needs a
    // focusable control, as the refusal test further down shows.
    if (c.roomChosen) program.user.Select(program.Picker(), "ComboBox1", "Velvet Den");
    program.user.ContextMenuKey(program.user.Window(c.window), c.focused);
    EXPECT_EQ(program.face.Popups(), c.popup ? 1 : 0);
    if (c.popup) {
      EXPECT_THAT(program.face.LastPopup(),
                  ElementsAre("VelvetDen", "(Dual Login)", "Gameroom", "Westside Chat", "-",
                              "(Unload Single Chat)", "-", "Exit"));
    }
  }
}

// The face's popup callback answers "mnuGR", so pressing the key acts as choosing that item. The
// chat view's last request is then the Gameroom address, and "box" stays unseen.
TEST(ContextMenuKey, ChoosingFromThePopupActsAsAfterARightClick) {
  Program program;
  ASSERT_TRUE(program.Start());
  program.face.onPopupMenu = [](runtime::Form&, runtime::MenuItem&) { return "mnuGR"; };
  program.user.ContextMenuKey(program.Main(), "Command4");
  EXPECT_EQ(program.View(program.Main(), "chat").Requests().back(), velvetden::site::Gameroom());
  EXPECT_FALSE(program.user.Seen(program.Main(), "box"));
}

// On the main window right after start, none of these controls can hold the focus. ContextMenuKey
// throws std::logic_error for each of them, and no popup is counted.
TEST(ContextMenuKey, IsRefusedForAControlThatCannotHaveTheFocus) {
  Program program;
  ASSERT_TRUE(program.Start());
  for (const char* control : {"Command1", "Label4", "Text1", "Text2", "Label3", "Timer1"}) {
    EXPECT_THROW(program.user.ContextMenuKey(program.Main(), control), std::logic_error) << control;
  }
  EXPECT_EQ(program.face.Popups(), 0);
}

}  // namespace
