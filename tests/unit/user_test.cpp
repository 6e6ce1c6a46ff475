// The test's hands and eyes on a small window: what each reading reports by name, and which
// windows and controls reading refuses.
#include "headless/user.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

namespace c = runtime::colors;
using K = runtime::ControlKind;

// SampleLayout gives the reading tests one control of each kind they touch. Inner sits inside
// Panel through its container name. Bar sets no back colour, so BackColor reads it as nullopt.
// Field and Tick are built disabled, so Enabled reads false for both and typing into Field is
// refused.
runtime::FormLayout SampleLayout() {
  runtime::FormLayout layout;
  layout.className = "sample";
  layout.caption = "Sample";
  layout.clientWidth = 3000;
  layout.clientHeight = 3000;
  layout.controls = {
      {.kind = K::Frame, .name = "Panel", .rect = {0, 0, 3000, 1500}},
      {.kind = K::Label,
       .name = "Inner",
       .container = "Panel",
       .rect = {0, 0, 900, 300},
       .caption = "Hi",
       .foreColor = c::kRed,
       .backColor = c::kNavy},
      {.kind = K::ProgressBar, .name = "Bar", .rect = {0, 1600, 1500, 255}},
      {.kind = K::ComboBox,
       .name = "Choice",
       .rect = {0, 2000, 1500, 315},
       .items = {"One", "Two"}},
      {.kind = K::TextBox,
       .name = "Field",
       .rect = {0, 2400, 1500, 285},
       .caption = "typed",
       .enabled = false},
      {.kind = K::Timer, .name = "Tick", .enabled = false, .interval = 100},
  };
  return layout;
}

// Bind is empty, so none of the layout's controls get handlers; the tests here only read state,
// select, type or click.
class Sample : public runtime::Form {
 public:
  using runtime::Form::Form;

 protected:
  void Bind() override {}
};

// Members initialise in declaration order. face must exist before runtime takes its Faces(), user
// needs both, and layout must be built before form is constructed from it. Reordering these
// members would hand over objects not yet constructed.
struct Fixture {
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Sample"};
  headless::User user{runtime, face};
  runtime::FormLayout layout = SampleLayout();
  Sample form{runtime, layout};
};

// Every read here runs before any Show. An unloaded class reads as not shown, for a known class
// and an unknown one at any index alike, while Caption throws. The last check confirms that none
// of these reads loaded the form.
TEST(UserReads, AWindowClassThatIsNotLoadedReadsAsNotShown) {
  Fixture f;
  EXPECT_EQ(f.user.Loaded("sample"), 0u);
  EXPECT_FALSE(f.user.Shown("sample"));
  EXPECT_FALSE(f.user.Shown("nothing", 3));
  EXPECT_THROW(f.user.Caption("sample"), std::logic_error);
  EXPECT_FALSE(f.form.IsLoaded()) << "reading loads nothing";
}

TEST(UserReads, AWindowsCaptionAndWhetherItIsShown) {
  Fixture f;
  f.runtime.Dispatch([&] { f.form.Show(); });
  EXPECT_EQ(f.user.Loaded("sample"), 1u);
  EXPECT_TRUE(f.user.Shown("sample"));
  // Shown takes a window index; with only index 0 loaded, index 1 reads false rather than
  // throwing, unlike Window at the end of the refusal test.
  EXPECT_FALSE(f.user.Shown("sample", 1));
  EXPECT_EQ(f.user.Caption("sample"), "Sample");
  // Hiding keeps the window loaded: Shown turns false but Loaded stays at 1.
  f.runtime.Dispatch([&] { f.form.Hide(); });
  EXPECT_FALSE(f.user.Shown("sample"));
  EXPECT_EQ(f.user.Loaded("sample"), 1u);
}

TEST(UserReads, ControlsByName) {
  Fixture f;
  f.runtime.Dispatch([&] { f.form.Show(); });
  runtime::Form& w = f.user.Window("sample");
  // Text reads a label's caption and a text box's contents alike.
  EXPECT_EQ(f.user.Text(w, "Inner"), "Hi");
  EXPECT_EQ(f.user.Text(w, "Field"), "typed");
  EXPECT_EQ(f.user.ForeColor(w, "Inner"), c::kRed);
  EXPECT_EQ(f.user.BackColor(w, "Inner"), c::kNavy);
  EXPECT_EQ(f.user.BackColor(w, "Bar"), std::nullopt);
  EXPECT_EQ(f.user.Value(w, "Bar"), 0.0f);
  EXPECT_FALSE(f.user.Enabled(w, "Field"));
  EXPECT_FALSE(f.user.Enabled(w, "Tick"));
  EXPECT_TRUE(f.user.Enabled(w, "Inner"));
  // A combo box starts with nothing selected, which reads as index -1 and empty selected text.
  EXPECT_EQ(f.user.SelectedIndex(w, "Choice"), -1);
  EXPECT_EQ(f.user.SelectedText(w, "Choice"), "");

  // Items are zero-based, so "Two", the second of the two items, reads as index 1. Type then
  // replaces only the edit text and leaves the selection where Select put it.
  f.user.Select(w, "Choice", "Two");
  EXPECT_EQ(f.user.SelectedIndex(w, "Choice"), 1);
  EXPECT_EQ(f.user.SelectedText(w, "Choice"), "Two");
  f.user.Type(w, "Choice", "Three");
  EXPECT_EQ(f.user.Text(w, "Choice"), "Three");
  EXPECT_EQ(f.user.SelectedText(w, "Choice"), "Two") << "typing selects nothing";
}

TEST(UserReads, VisibleIsThePropertySeenIsWhatTheUserSees) {
  Fixture f;
  f.runtime.Dispatch([&] { f.form.Show(); });
  runtime::Form& w = f.user.Window("sample");
  EXPECT_TRUE(f.user.Visible(w, "Inner"));
  EXPECT_TRUE(f.user.Seen(w, "Inner"));
  // Panel's own property is changed directly, outside Dispatch. Inner's Visible stays true while
  // Seen turns false, because Seen also needs every container and the window to be shown.
  w.Find("Panel")->Visible(false);
  EXPECT_TRUE(f.user.Visible(w, "Inner"));
  EXPECT_FALSE(f.user.Seen(w, "Inner")) << "its frame is hidden";
  EXPECT_TRUE(f.user.Seen(w, "Bar"));
  f.runtime.Dispatch([&] { f.form.Hide(); });
  EXPECT_TRUE(f.user.Visible(w, "Bar"));
  EXPECT_FALSE(f.user.Seen(w, "Bar")) << "its window is hidden";
}

TEST(UserReads, RefusesNamesThatAreNotThereOrNotOfTheKindRead) {
  Fixture f;
  f.runtime.Dispatch([&] { f.form.Show(); });
  runtime::Form& w = f.user.Window("sample");
  // Each refusal is a logic_error: an unknown name, Value of a label, SelectedIndex of a progress
  // bar, typing into a label or a disabled text box, and window index 1 when only one is loaded.
  EXPECT_THROW(f.user.Text(w, "Missing"), std::logic_error);
  EXPECT_THROW(f.user.Value(w, "Inner"), std::logic_error);
  EXPECT_THROW(f.user.SelectedIndex(w, "Bar"), std::logic_error);
  EXPECT_THROW(f.user.Type(w, "Inner", "x"), std::logic_error);
  EXPECT_THROW(f.user.Type(w, "Field", "x"), std::logic_error) << "a disabled field";
  EXPECT_THROW(f.user.Window("sample", 1), std::logic_error);
}

}  // namespace

namespace {

// Under's rect, 100..1000 by 100..400, lies wholly inside Cover's 0..2000 square, so Under cannot
// be reached. Beside runs from x 1500 to 2500, past Cover's edge, so it can be reached. Outside
// starts at y 900 inside Panel, which is only 800 high, so it lies beyond the frame's edge. Note
// shares Over's rect, but as a label it sinks beneath Over.
TEST(UserReach, WhatLiesAboveAControlKeepsTheUserFromIt) {
  runtime::FormLayout layout;
  layout.className = "stack";
  layout.clientWidth = 3000;
  layout.clientHeight = 3000;
  // Listed first lies on top; labels and pictures lie under the other controls of their
  // container.
  layout.controls = {
      {.kind = K::Frame, .name = "Cover", .rect = {0, 0, 2000, 2000}},
      {.kind = K::CommandButton, .name = "Under", .rect = {100, 100, 900, 300}},
      {.kind = K::CommandButton, .name = "Beside", .rect = {1500, 1500, 1000, 300}},
      {.kind = K::Frame, .name = "Panel", .rect = {0, 2200, 3000, 800}},
      {.kind = K::Label, .name = "Note", .container = "Panel", .rect = {0, 0, 900, 300}},
      {.kind = K::CommandButton, .name = "Over", .container = "Panel", .rect = {0, 0, 900, 300}},
      {.kind = K::CommandButton,
       .name = "Outside",
       .container = "Panel",
       .rect = {0, 900, 900, 300}},
  };
  headless::HeadlessFace face;
  runtime::Runtime runtime{face.Faces(), "Stack"};
  headless::User user{runtime, face};
  Sample form{runtime, layout};
  runtime.Dispatch([&] { form.Show(); });
  auto reach = [&](const char* name) { return headless::User::CanReach(form, *form.Find(name)); };
  EXPECT_FALSE(reach("Under")) << "wholly under the frame listed before it";
  EXPECT_TRUE(reach("Beside")) << "partly out from under it";
  EXPECT_FALSE(reach("Note")) << "a label under a button of its own frame";
  EXPECT_TRUE(reach("Over"));
  EXPECT_FALSE(reach("Outside")) << "cut off by its frame's edge";
  // Click refuses an unreachable control with the same logic_error as an unknown name.
  EXPECT_THROW(user.Click(form, "Under"), std::logic_error);

  // Cover is hidden through Dispatch; once nothing lies above Under, both the reach check and
  // Click succeed.
  runtime.Dispatch([&] { form.Find("Cover")->Visible(false); });
  EXPECT_TRUE(reach("Under"));
  EXPECT_NO_THROW(user.Click(form, "Under"));
}

}  // namespace
