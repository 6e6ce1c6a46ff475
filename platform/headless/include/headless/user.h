// A test's hands on a program running on the headless face: acts on windows and controls by
// name, the way a user does.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "headless/headless_face.h"
#include "runtime/runtime.h"

namespace headless {

// A test's hands and eyes: acts on forms and controls by name, the way a user does, and reads
// what a window and its controls show, by name too. Reading never loads, shows or changes
// anything.
class User {
 public:
  User(runtime::Runtime& runtime, HeadlessFace& face) : runtime_(runtime), face_(face) {}
  // The n-th loaded instance of a class (0: the first).
  runtime::Form& Window(const std::string& className, std::size_t index = 0);
  runtime::Control& Find(runtime::Form& form, const std::string& control);

  // Whether a user can reach a control now: a shown window, the control visible with every
  // container, enabled, and not wholly covered by something that lies above it. Acting on a
  // control out of reach is refused with std::logic_error.
  static bool CanReach(const runtime::Form& form, const runtime::Control& control);

  // --- acting
  void Click(runtime::Form& form, const std::string& control);
  void MouseUp(runtime::Form& form, const std::string& control, int button, int shift = 0);
  void MouseMove(runtime::Form& form, const std::string& control);
  void Select(runtime::Form& form, const std::string& combo, const std::string& entry);
  // Types into a text box or a combo's edit field: the text changes, no click runs.
  void Type(runtime::Form& form, const std::string& control, const std::string& text);
  // Right-clicks a control and chooses a menu item by caption.
  void ChooseFromPopup(runtime::Form& form, const std::string& control, const std::string& caption);

  // --- the keyboard
  // The controls that take the focus now, by name, in the order Tab visits them; none while the
  // window is not shown.
  std::vector<std::string> TabOrder(runtime::Form& form);
  // Presses the context-menu key (Shift+F10) with the focus on a control, or on none ("");
  // a control that cannot have the focus now is refused with std::logic_error.
  void ContextMenuKey(runtime::Form& form, const std::string& control);

  // --- reading windows, by class name and load order; a class with no such window loaded reads
  // as not shown.
  std::size_t Loaded(const std::string& className) const;
  bool Shown(const std::string& className, std::size_t index = 0) const;
  std::string Caption(const std::string& className, std::size_t index = 0);

  // --- reading controls, timers included
  // A label's, button's or frame's caption; a text box's or combo's text.
  std::string Text(runtime::Form& form, const std::string& control);
  // The Visible property as the program last set it.
  bool Visible(runtime::Form& form, const std::string& control);
  // Whether the user sees it: visible with every container, in a shown window.
  bool Seen(runtime::Form& form, const std::string& control);
  bool Enabled(runtime::Form& form, const std::string& control);
  runtime::Color ForeColor(runtime::Form& form, const std::string& control);
  std::optional<runtime::Color> BackColor(runtime::Form& form, const std::string& control);
  float Value(runtime::Form& form, const std::string& progressBar);
  // The entry selected in a combo's list (-1 and "": none).
  int SelectedIndex(runtime::Form& form, const std::string& combo);
  std::string SelectedText(runtime::Form& form, const std::string& combo);

 private:
  template <class C>
  C& FindAs(runtime::Form& form, const std::string& control);

  runtime::Runtime& runtime_;
  HeadlessFace& face_;
};

}  // namespace headless
