// Controls of the form runtime: the model that handlers read and write, mirrored by a face.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "runtime/layout.h"
#include "runtime/types.h"

namespace runtime {

class Form;
class Runtime;

// What changed on a control, so that a face can bring its widget up to date.
enum class Property {
  Visible,
  Enabled,
  Caption,  // caption or text
  ForeColor,
  BackColor,
  Value,
  ListIndex,
  Location,  // the address a web view reports
};

// A face's widget for one control.
class ControlPeer {
 public:
  virtual ~ControlPeer() = default;
  virtual void Changed(Property what) = 0;
};

// A face's web view.
// Pages of the client's own that a view shows in place of the site's.
enum class OwnPage {
  SiteKeepsLeaving,  // the chat site keeps leaving its pages; a link tries again
};

class WebViewPeer : public ControlPeer {
 public:
  virtual void Navigate(const std::string& address) = 0;
  // Shows a page of the client's own, standing at the address the view shows now (which the
  // view goes on reporting); its link loads `tryAgain`.
  virtual void ShowOwnPage(OwnPage page, const std::string& tryAgain) = 0;
  // The address of what the view shows now; must not block.
  virtual const std::string& LocationURL() = 0;
};

class Control {
 public:
  Control(Form& form, const ControlSpec& spec);
  virtual ~Control();
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  const std::string& Name() const { return spec_.name; }
  ControlKind Kind() const { return spec_.kind; }
  const ControlSpec& Spec() const { return spec_; }
  Form& Parent() const { return form_; }
  Control* Container() const { return container_; }
  const std::vector<Control*>& Children() const { return children_; }
  // A container's surface and everything inside it are shown only when every container up to
  // the window is visible.
  bool EffectivelyVisible() const;

  // Property reads and writes go through the runtime, which learns from them what a timer's
  // tick looked at and whether it changed anything.
  bool Visible() const;
  void Visible(bool value);
  bool Enabled() const;
  void Enabled(bool value);
  const std::string& Caption() const;
  void Caption(const std::string& value);
  const std::string& Text() const { return Caption(); }
  void Text(const std::string& value) { Caption(value); }
  Color ForeColor() const;
  void ForeColor(Color value);
  std::optional<Color> BackColor() const;
  const Rect& Bounds() const { return spec_.rect; }
  const runtime::Font& TextFont() const { return font_; }

  // Event handlers, bound by the form after its controls are created.
  std::function<void()> Click;
  std::function<void(int Button, int Shift, float X, float Y)> MouseUp;
  std::function<void(int Button, int Shift, float X, float Y)> MouseMove;

  // What a face calls when the user acts; each runs the handler on the runtime's dispatcher.
  void RaiseClick();
  void RaiseMouseUp(const MouseArgs& args);
  void RaiseMouseMove(const MouseArgs& args);

  ControlPeer* Peer() const { return peer_.get(); }
  void AttachPeer(std::unique_ptr<ControlPeer> peer);
  void DetachPeer();

 protected:
  // A property was read; a property changed value; the face's widget must follow a property.
  void Observed(Property what) const;
  void Modified(Property what);
  void Notify(Property what);
  Runtime& runtime() const;

 private:
  friend class Form;
  friend class Runtime;
  Form& form_;
  ControlSpec spec_;
  Control* container_ = nullptr;
  std::vector<Control*> children_;
  bool visible_;
  bool enabled_;
  std::string text_;
  Color foreColor_;
  std::optional<Color> backColor_;
  runtime::Font font_;
  std::unique_ptr<ControlPeer> peer_;
};

class Frame : public Control {
 public:
  using Control::Control;
};

class Label : public Control {
 public:
  using Control::Control;
};

class TextBox : public Control {
 public:
  using Control::Control;
  // The user typed: the text changes, no handler of ours runs.
  void UserEdit(const std::string& text);
};

class CommandButton : public Control {
 public:
  using Control::Control;
};

class Image : public Control {
 public:
  using Control::Control;
};

class ComboBox : public Control {
 public:
  ComboBox(Form& form, const ControlSpec& spec);
  const std::vector<std::string>& Items() const { return items_; }
  int ListIndex() const;  // -1: nothing selected
  // The user selected an entry (mouse or arrow keys): its text goes into the edit field and
  // Click runs.
  void UserSelect(int index);
  // The user typed into the edit field (simple and drop-down combo only): no handler runs.
  void UserEdit(const std::string& text);

 private:
  std::vector<std::string> items_;
  int listIndex_ = -1;
};

class ProgressBar : public Control {
 public:
  using Control::Control;
  float Min() const { return 0.0f; }
  float Max() const { return 100.0f; }
  float Value() const;
  void Value(float value);

 private:
  float value_ = 0.0f;
};

class Timer : public Control {
 public:
  Timer(Form& form, const ControlSpec& spec);
  ~Timer() override;
  int Interval() const { return interval_; }

  std::function<void()> OnTimer;  // no handler: never scheduled

 private:
  friend class Runtime;
  friend class Scheduler;
  // A property of a control or a window that a tick read or wrote.
  struct Touch {
    const void* subject;
    Property what;
    bool operator==(const Touch&) const = default;
  };

  int interval_;
  // Where the timer stands in the runtime's queue.
  bool armed_ = false;
  bool running_ = false;
  std::uint64_t sequence_ = 0;  // order among timers due at the same time
  TimePoint due_{};
  // What its last tick touched, and whether it changed anything. A timer whose last tick
  // changed nothing and touched nothing that has changed since is quiet: the same tick would
  // change nothing again, so it wakes nobody and runs along with the next wake-up.
  std::vector<Touch> touched_;
  bool changed_ = false;
  bool unobservable_ = false;  // it read something whose changes the runtime does not see
  bool quiet_ = false;
};

class WebBrowser : public Control {
 public:
  using Control::Control;
  // Starts loading an address ("about:blank", a web address, or a local file path); returns at
  // once.
  void Navigate(const std::string& address);
  // Shows a page of the client's own; its link loads `tryAgain`.
  void ShowOwnPage(OwnPage page, const std::string& tryAgain);
  // The address of the page the view shows now.
  const std::string& LocationURL() const;
  WebViewPeer* View() const;
};

class MenuItem : public Control {
 public:
  using Control::Control;
  bool IsSeparator() const { return Caption() == "-"; }
  std::vector<MenuItem*> Items() const;
};

}  // namespace runtime
