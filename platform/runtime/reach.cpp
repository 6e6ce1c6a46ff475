// Reach, focus and tab order, from the layout's places and stacking order and the model's state.
#include "runtime/reach.h"

#include <algorithm>
#include <climits>

namespace runtime {

namespace {

// Timers and menus take no place in the window, so they can neither cover a control nor be
// reached.
bool HasArea(ControlKind kind) {
  return kind != ControlKind::Timer && kind != ControlKind::Menu;
}

// Labels and pictures lie on their container's surface, under its other controls.
bool OnSurface(ControlKind kind) {
  return kind == ControlKind::Label || kind == ControlKind::Image;
}

struct Box {
  int left, top, right, bottom;
  // Right and bottom are the first twips past the box, so a box with zero width or height, or one
  // inverted by Clip, counts as empty.
  bool Empty() const { return left >= right || top >= bottom; }
  bool Contains(const Box& other) const {
    return left <= other.left && top <= other.top && right >= other.right && bottom >= other.bottom;
  }
  // Clip returns the overlap of the two boxes; when they do not meet, the result is inverted and
  // Empty reports it.
  Box Clip(const Box& by) const {
    return {std::max(left, by.left), std::max(top, by.top), std::min(right, by.right),
            std::min(bottom, by.bottom)};
  }
};

// Where a control lies in the window's client area, in twips.
Box Absolute(const Control& control) {
  // Container offsets add up: a control at left 100 in a frame at left 200, itself in a frame at
  // left 50, starts at x 350 in the client area.
  int x = 0;
  int y = 0;
  for (const Control* up = control.Container(); up != nullptr; up = up->Container()) {
    x += up->Bounds().left;
    y += up->Bounds().top;
  }
  const Rect& r = control.Bounds();
  return {x + r.left, y + r.top, x + r.left + r.width, y + r.top + r.height};
}

// The part of a control that shows: cut off at its containers' edges and the client area's.
Box PlaceOf(const Form& form, const Control& control) {
  Box box = Absolute(control);
  for (const Control* up = control.Container(); up != nullptr; up = up->Container()) {
    box = box.Clip(Absolute(*up));
  }
  return box.Clip({0, 0, form.Layout().clientWidth, form.Layout().clientHeight});
}

// This checks the control itself first, then each container outward; one disabled level is enough
// to fail.
bool EnabledWithContainers(const Control& control) {
  for (const Control* c = &control; c != nullptr; c = c->Container()) {
    if (!c->Enabled()) return false;
  }
  return true;
}

bool FocusableKind(const Control& control) {
  switch (control.Kind()) {
    case ControlKind::CommandButton:
    case ControlKind::TextBox:
    case ControlKind::ComboBox:
    case ControlKind::WebBrowser:
      return true;
    case ControlKind::Label:
    case ControlKind::Image:
      // A label or picture takes the focus only when a Click handler is set.
      return static_cast<bool>(control.Click);
    default:
      return false;
  }
}

}  // namespace

bool Covered(const Form& form, const Control& control) {
  const Box place = PlaceOf(form, control);
  // A control clipped away entirely, outside its containers or the client area, counts as covered.
  if (place.Empty()) return true;
  // This checks the control's own siblings first, then, for each container in turn, that
  // container's siblings, since whatever covers a container also hides what it holds.
  for (const Control* level = &control; level != nullptr; level = level->Container()) {
    bool above = true;  // siblings listed before this level lie above it
    for (const auto& sibling : form.Controls()) {
      if (sibling.get() == level) {
        above = false;
        continue;
      }
      if (sibling->Container() != level->Container() || !HasArea(sibling->Kind())) continue;
      // A label or picture is covered by any other sibling kind regardless of order, or by a label
      // or picture listed above it; any other control is covered only by a non-label, non-picture
      // sibling listed above it. So a button listed after a label still lies above that label.
      const bool coversLevel = OnSurface(level->Kind()) ? (!OnSurface(sibling->Kind()) || above)
                                                        : (!OnSurface(sibling->Kind()) && above);
      if (!coversLevel || !sibling->EffectivelyVisible()) continue;
      // Only a sibling whose visible place holds the control's whole visible place covers it; a
      // partial overlap does not.
      if (PlaceOf(form, *sibling).Contains(place)) return true;
    }
  }
  return false;
}

bool Reachable(const Form& form, const Control& control) {
  return form.Shown() && HasArea(control.Kind()) && control.EffectivelyVisible() &&
         control.Enabled() && !Covered(form, control);
}

bool TakesFocus(const Form& form, const Control& control) {
  return FocusableKind(control) && control.EffectivelyVisible() && EnabledWithContainers(control) &&
         !Covered(form, control);
}

std::vector<Control*> TabOrder(const Form& form) {
  std::vector<Control*> order;
  for (const auto& control : form.Controls()) {
    if (TakesFocus(form, *control)) order.push_back(control.get());
  }
  // A negative tab index becomes INT_MAX so that such controls sort last. The stable sort keeps
  // layout order among equal keys, so indexes 2, -1, 0 give the order 0, 2, -1.
  auto key = [](const Control* c) { return c->Spec().tabIndex < 0 ? INT_MAX : c->Spec().tabIndex; };
  std::stable_sort(order.begin(), order.end(),
                   [&](const Control* a, const Control* b) { return key(a) < key(b); });
  return order;
}

}  // namespace runtime
