// The test's hands: finding windows and controls by name, and acting on them as a user can.
#include "headless/user.h"

#include <functional>
#include <stdexcept>

namespace headless {

runtime::Form& User::Window(const std::string& className, std::size_t index) {
  auto forms = runtime_.Loaded(className);
  if (index >= forms.size()) {
    throw std::logic_error("no loaded window " + className + " #" + std::to_string(index));
  }
  return *forms[index];
}

runtime::Control& User::Find(runtime::Form& form, const std::string& control) {
  runtime::Control* found = form.Find(control);
  if (found == nullptr) throw std::logic_error(form.ClassName() + " has no " + control);
  return *found;
}

namespace {
void RequireReachable(runtime::Form& form, runtime::Control& control) {
  if (!form.Shown() || !control.EffectivelyVisible() || !control.Enabled()) {
    throw std::logic_error(control.Name() + " cannot be reached by the user now");
  }
}
}  // namespace

void User::Click(runtime::Form& form, const std::string& control) {
  runtime::Control& target = Find(form, control);
  RequireReachable(form, target);
  target.RaiseClick();
}

void User::MouseUp(runtime::Form& form, const std::string& control, int button, int shift) {
  runtime::Control& target = Find(form, control);
  RequireReachable(form, target);
  target.RaiseMouseUp({button, shift, 0, 0});
}

void User::MouseMove(runtime::Form& form, const std::string& control) {
  runtime::Control& target = Find(form, control);
  RequireReachable(form, target);
  target.RaiseMouseMove({0, 0, 0, 0});
}

void User::Select(runtime::Form& form, const std::string& combo, const std::string& entry) {
  auto& box = dynamic_cast<runtime::ComboBox&>(Find(form, combo));
  RequireReachable(form, box);
  const auto& items = box.Items();
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == entry) {
      box.UserSelect(static_cast<int>(i));
      return;
    }
  }
  throw std::logic_error(combo + " has no entry " + entry);
}

void User::ChooseFromPopup(runtime::Form& form, const std::string& control,
                           const std::string& caption) {
  auto previous = face_.onPopupMenu;
  face_.onPopupMenu = [&](runtime::Form&, runtime::MenuItem& menu) -> std::string {
    for (runtime::MenuItem* item : menu.Items()) {
      if (item->Caption() == caption) return item->Name();
    }
    throw std::logic_error("the popup menu has no item " + caption);
  };
  struct Restore {
    HeadlessFace& face;
    std::function<std::string(runtime::Form&, runtime::MenuItem&)> saved;
    ~Restore() { face.onPopupMenu = std::move(saved); }
  } restore{face_, previous};
  MouseUp(form, control, runtime::kRightButton);
}

}  // namespace headless
