// The test's hands and eyes: finding windows and controls by name, acting on them as a user can
// and reading what they show.
#include "headless/user.h"

#include <algorithm>
#include <functional>
#include <stdexcept>

#include "runtime/reach.h"

namespace headless {

// Picks from the runtime's list of loaded instances of the class, in the order that list gives, so
// index 1 is the second loaded copy; asking for index 1 with only one copy loaded throws
// std::logic_error instead of returning a stale window.
runtime::Form& User::Window(const std::string& className, std::size_t index) {
  auto forms = runtime_.Loaded(className);
  if (index >= forms.size()) {
    throw std::logic_error("no loaded window " + className + " #" + std::to_string(index));
  }
  return *forms[index];
}

runtime::Control& User::Find(runtime::Form& form, const std::string& control) {
  // Lookup is by the control's name on this form only; an unknown name is a test error and throws.
  runtime::Control* found = form.Find(control);
  if (found == nullptr) throw std::logic_error(form.ClassName() + " has no " + control);
  return *found;
}

template <class C>
C& User::FindAs(runtime::Form& form, const std::string& control) {
  // The dynamic_cast checks the control's real kind, so asking for a ProgressBar by a label's name
  // throws instead of reading the wrong thing.
  auto* typed = dynamic_cast<C*>(&Find(form, control));
  if (typed == nullptr) {
    throw std::logic_error(form.ClassName() + "." + control + " is not that kind of control");
  }
  return *typed;
}

namespace {

void RequireReachable(runtime::Form& form, runtime::Control& control) {
  if (!User::CanReach(form, control)) {
    throw std::logic_error(control.Name() + " cannot be reached by the user now");
  }
}

}  // namespace

// Defers to runtime::Reachable, so tests and the runtime share one rule for what a user can reach.
bool User::CanReach(const runtime::Form& form, const runtime::Control& control) {
  return runtime::Reachable(form, control);
}

void User::Click(runtime::Form& form, const std::string& control) {
  runtime::Control& target = Find(form, control);
  // The reach check comes before the event is raised, so a refused click leaves the program
  // untouched.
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
  // Only a ComboBox can be selected from; any other kind throws in FindAs before the reach check.
  auto& box = FindAs<runtime::ComboBox>(form, combo);
  RequireReachable(form, box);
  const auto& items = box.Items();
  // Entries are matched by exact text and the first match wins: with items "A", "B", "B",
  // selecting "B" selects index 1.
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (items[i] == entry) {
      box.UserSelect(static_cast<int>(i));
      return;
    }
  }
  throw std::logic_error(combo + " has no entry " + entry);
}

void User::Type(runtime::Form& form, const std::string& control, const std::string& text) {
  runtime::Control& target = Find(form, control);
  RequireReachable(form, target);
  // A TextBox is tried before a ComboBox; any other control kind is refused after the reach check
  // has passed.
  if (auto* box = dynamic_cast<runtime::TextBox*>(&target)) {
    box->UserEdit(text);
  } else if (auto* combo = dynamic_cast<runtime::ComboBox*>(&target)) {
    combo->UserEdit(text);
  } else {
    throw std::logic_error(control + " cannot be typed into");
  }
}

void User::ChooseFromPopup(runtime::Form& form, const std::string& control,
                           const std::string& caption) {
  // The test's own popup handler is copied so it can be put back once this one right-click is
  // done.
  auto previous = face_.onPopupMenu;
  // Answers the popup with the name of the first item whose caption matches; a missing caption
  // throws out through the face's PopupMenu call, failing the test at the click.
  face_.onPopupMenu = [&](runtime::Form&, runtime::MenuItem& menu) -> std::string {
    for (runtime::MenuItem* item : menu.Items()) {
      if (item->Caption() == caption) return item->Name();
    }
    throw std::logic_error("the popup menu has no item " + caption);
  };
  // The destructor puts the saved handler back even when MouseUp or the lambda throws, so a later
  // popup never reaches this lambda and its references to the finished call.
  struct Restore {
    HeadlessFace& face;
    std::function<std::string(runtime::Form&, runtime::MenuItem&)> saved;
    ~Restore() { face.onPopupMenu = std::move(saved); }
  } restore{face_, previous};
  // Only a popup the program opens from its own right-button handler reaches the lambda; if none
  // opens, nothing is chosen and no error is raised.
  MouseUp(form, control, runtime::kRightButton);
}

std::vector<std::string> User::TabOrder(runtime::Form& form) {
  std::vector<std::string> names;
  // An unloaded or hidden window gives an empty order rather than asking the runtime.
  if (!form.IsLoaded() || !form.Shown()) return names;
  for (runtime::Control* control : runtime::TabOrder(form)) names.push_back(control->Name());
  return names;
}

void User::ContextMenuKey(runtime::Form& form, const std::string& control) {
  // Unlike TabOrder, a hidden window is an error here, not an empty result.
  if (!form.Shown()) throw std::logic_error(form.ClassName() + " is not shown");
  runtime::Control* focused = nullptr;
  // An empty name means the key is pressed with no control focused, passed on as a null pointer.
  if (!control.empty()) {
    focused = &Find(form, control);
    if (!runtime::TakesFocus(form, *focused)) {
      throw std::logic_error(control + " cannot have the focus now");
    }
  }
  form.ContextMenuKey(focused);
}

std::size_t User::Loaded(const std::string& className) const {
  return runtime_.Loaded(className).size();
}

bool User::Shown(const std::string& className, std::size_t index) const {
  auto forms = runtime_.Loaded(className);
  // An index past the loaded copies reads as not shown instead of throwing, unlike Caption, which
  // goes through Window and throws.
  return index < forms.size() && forms[index]->Shown();
}

std::string User::Caption(const std::string& className, std::size_t index) {
  return Window(className, index).Caption();
}

std::string User::Text(runtime::Form& form, const std::string& control) {
  return Find(form, control).Text();
}

bool User::Visible(runtime::Form& form, const std::string& control) {
  return Find(form, control).Visible();
}

bool User::Seen(runtime::Form& form, const std::string& control) {
  // A window that is not loaded or shown returns false before Find runs, so even an unknown
  // control name reads as unseen there rather than throwing.
  return form.IsLoaded() && form.Shown() && Find(form, control).EffectivelyVisible();
}

bool User::Enabled(runtime::Form& form, const std::string& control) {
  return Find(form, control).Enabled();
}

runtime::Color User::ForeColor(runtime::Form& form, const std::string& control) {
  return Find(form, control).ForeColor();
}

std::optional<runtime::Color> User::BackColor(runtime::Form& form, const std::string& control) {
  return Find(form, control).BackColor();
}

float User::Value(runtime::Form& form, const std::string& progressBar) {
  return FindAs<runtime::ProgressBar>(form, progressBar).Value();
}

int User::SelectedIndex(runtime::Form& form, const std::string& combo) {
  return FindAs<runtime::ComboBox>(form, combo).ListIndex();
}

std::string User::SelectedText(runtime::Form& form, const std::string& combo) {
  auto& box = FindAs<runtime::ComboBox>(form, combo);
  // A ListIndex below zero means nothing is selected and reads as an empty string; otherwise the
  // entry text comes from the combo's item list.
  int index = box.ListIndex();
  return index < 0 ? "" : box.Items()[static_cast<std::size_t>(index)];
}

}  // namespace headless
