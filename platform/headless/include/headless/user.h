// A test's hands on a program running on the headless face: acts on windows and controls by
// name, the way a user does.
#pragma once

#include <cstddef>
#include <string>

#include "headless/headless_face.h"
#include "runtime/runtime.h"

namespace headless {

// A test's hands: acts on forms and controls by name, the way a user does.
class User {
 public:
  User(runtime::Runtime& runtime, HeadlessFace& face) : runtime_(runtime), face_(face) {}
  // The n-th loaded instance of a class (0: the first).
  runtime::Form& Window(const std::string& className, std::size_t index = 0);
  runtime::Control& Find(runtime::Form& form, const std::string& control);
  void Click(runtime::Form& form, const std::string& control);
  void MouseUp(runtime::Form& form, const std::string& control, int button, int shift = 0);
  void MouseMove(runtime::Form& form, const std::string& control);
  void Select(runtime::Form& form, const std::string& combo, const std::string& entry);
  // Right-clicks a control and chooses a menu item by caption.
  void ChooseFromPopup(runtime::Form& form, const std::string& control, const std::string& caption);

 private:
  runtime::Runtime& runtime_;
  HeadlessFace& face_;
};

}  // namespace headless
