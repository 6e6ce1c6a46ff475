// A form's wiring as data: which control each of the form's control members keeps, and which
// member function handles which event of which control. Wire applies such a table at every load.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "runtime/controls.h"
#include "runtime/form.h"

namespace runtime {

enum class Event { Click, MouseUp, MouseMove, Timer };

// A member that keeps one of the form's controls, found by the control's name.
template <class F>
struct ControlField {
  std::string_view control;
  std::variant<Frame * F::*, Label * F::*, TextBox * F::*, ComboBox * F::*, CommandButton * F::*,
               Image * F::*, ProgressBar * F::*, Timer * F::*, WebBrowser * F::*, MenuItem * F::*>
      member;
};

// A member function that handles one event of a control. Mouse events may be handled with the
// button, shift state and position, or without them.
template <class F>
struct EventHandler {
  std::string_view control;
  Event event;
  std::variant<void (F::*)(), void (F::*)(int Button, int Shift, float X, float Y)> handler;
};

template <class F>
struct Wiring {
  std::vector<ControlField<F>> controls;
  std::vector<EventHandler<F>> events;
};

namespace wiring_detail {

template <class M>
struct KeptControl;
template <class C, class F>
struct KeptControl<C * F::*> {
  using type = C;
};

[[noreturn]] inline void Refuse(const Form& form, std::string_view control,
                                const std::string& why) {
  throw std::logic_error("wiring of " + form.ClassName() + "." + std::string(control) + ": " + why);
}

}  // namespace wiring_detail

// Points the form's control members at its controls and sets the handlers. A name that the
// layout lacks, or a control of another kind than its member or event needs, is refused with
// std::logic_error.
template <class F>
void Wire(F& form, const Wiring<F>& wiring) {
  using Plain = void (F::*)();
  using Mouse = void (F::*)(int, int, float, float);
  for (const ControlField<F>& field : wiring.controls) {
    std::visit(
        [&](auto member) {
          using C = typename wiring_detail::KeptControl<decltype(member)>::type;
          form.*member = &form.template Get<C>(field.control);
        },
        field.member);
  }
  for (const EventHandler<F>& row : wiring.events) {
    Control* control = form.Find(row.control);
    if (control == nullptr) wiring_detail::Refuse(form, row.control, "no such control");
    F* self = &form;
    const Plain* plain = std::get_if<Plain>(&row.handler);
    switch (row.event) {
      case Event::Click:
        if (plain == nullptr) wiring_detail::Refuse(form, row.control, "Click takes no arguments");
        control->Click = [self, fn = *plain] { (self->*fn)(); };
        break;
      case Event::Timer: {
        auto* timer = dynamic_cast<Timer*>(control);
        if (timer == nullptr) wiring_detail::Refuse(form, row.control, "not a timer");
        if (plain == nullptr) wiring_detail::Refuse(form, row.control, "Timer takes no arguments");
        timer->OnTimer = [self, fn = *plain] { (self->*fn)(); };
        break;
      }
      case Event::MouseUp:
      case Event::MouseMove: {
        std::function<void(int, int, float, float)> handler;
        if (plain != nullptr) {
          handler = [self, fn = *plain](int, int, float, float) { (self->*fn)(); };
        } else {
          handler = [self, fn = std::get<Mouse>(row.handler)](int button, int shift, float x,
                                                              float y) {
            (self->*fn)(button, shift, x, y);
          };
        }
        (row.event == Event::MouseUp ? control->MouseUp : control->MouseMove) = std::move(handler);
        break;
      }
    }
  }
}

}  // namespace runtime
