// Form instances: loading from the layout, showing, hiding and unloading.
#include "runtime/form.h"

#include <algorithm>

#include "runtime/runtime.h"

namespace runtime {

bool SystemMenu::HasClose() const {
  // With no system menu there is no Close, whatever the item list holds.
  return exists && std::find(items.begin(), items.end(), "Close") != items.end();
}

SystemMenu SystemMenu::Standard() {
  // The empty entry is the separator between Maximize and Close.
  return SystemMenu{true, {"Restore", "Move", "Size", "Minimize", "Maximize", "", "Close"}};
}

Form::Form(Runtime& runtime, const FormLayout& layout) : runtime_(runtime), layout_(layout) {}

Form::~Form() {
  for (auto& control : controls_) control->DetachPeer();
}

namespace {

// Each kind becomes its own class, so Get<C> and the dynamic_cast in Wire find the type they
// expect. A kind outside the switch throws logic_error.
std::unique_ptr<Control> MakeControl(Form& form, const ControlSpec& spec) {
  switch (spec.kind) {
    case ControlKind::Frame:
      return std::make_unique<Frame>(form, spec);
    case ControlKind::Label:
      return std::make_unique<Label>(form, spec);
    case ControlKind::TextBox:
      return std::make_unique<TextBox>(form, spec);
    case ControlKind::ComboBox:
      return std::make_unique<ComboBox>(form, spec);
    case ControlKind::CommandButton:
      return std::make_unique<CommandButton>(form, spec);
    case ControlKind::Image:
      return std::make_unique<Image>(form, spec);
    case ControlKind::ProgressBar:
      return std::make_unique<ProgressBar>(form, spec);
    case ControlKind::Timer:
      return std::make_unique<Timer>(form, spec);
    case ControlKind::WebBrowser:
      return std::make_unique<WebBrowser>(form, spec);
    case ControlKind::Menu:
      return std::make_unique<MenuItem>(form, spec);
  }
  throw std::logic_error("unknown control kind for " + spec.name);
}

}  // namespace

void Form::CreateControls() {
  controls_.clear();
  // Every control is created before any container is resolved, so a control may name a container
  // that is listed after it.
  for (const ControlSpec& spec : layout_.controls) controls_.push_back(MakeControl(*this, spec));
  for (auto& control : controls_) {
    const std::string& container = control->Spec().container;
    if (container.empty()) continue;
    Control* parent = Find(container);
    if (parent == nullptr) {
      // An unknown container throws; Load catches this and leaves the form unloaded.
      throw std::logic_error(ClassName() + "." + control->Name() + ": no container " + container);
    }
    // These are raw pointers into controls_ and hold only while controls_ owns the controls.
    control->container_ = parent;
    parent->children_.push_back(control.get());
  }
}

Control* Form::Find(std::string_view name) const {
  for (const auto& control : controls_) {
    // Exact-name linear search. With duplicate names, the first in layout order wins.
    if (control->Name() == name) return control.get();
  }
  return nullptr;
}

void Form::Load() {
  if (loaded_) return;
  runtime_.Acted();
  // loaded_ is set before controls are built and handlers run, so property access during loading
  // calls Load again and returns at once rather than recursing.
  loaded_ = true;
  loading_ = true;
  visible_ = false;
  // A fresh handle at every load, so a form that is unloaded and loaded again has a new hWnd.
  hWnd_ = runtime_.NewHandle();
  caption_ = layout_.caption;
  systemMenu_ =
      layout_.controlBox ? runtime::SystemMenu::Standard() : runtime::SystemMenu{false, {}};
  try {
    CreateControls();
    Bind();
  } catch (...) {
    // A layout or wiring that does not fit leaves the form unloaded, as it was.
    loaded_ = false;
    loading_ = false;
    controls_.clear();
    throw;
  }
  // The face window comes after the controls are created and bound, and before Form_Load, so that
  // handler can already show the form.
  peer_ = runtime_.faces().windows.CreateWindow(*this);
  runtime_.FormLoaded(*this);
  Form_Load();
  loading_ = false;
  // Form_Load may unload the form; timers start only if it is still loaded.
  if (loaded_) StartTimers();
}

void Form::StartTimers() {
  // Timers start bottom of the stacking order first, which is the order a window creates its
  // controls in; timers due at the same moment tick in the order they started.
  for (auto it = controls_.rbegin(); it != controls_.rend(); ++it) {
    // The reverse iteration starts the last-created control first.
    if ((*it)->Kind() == ControlKind::Timer) runtime_.TimerChanged(static_cast<Timer&>(**it));
  }
}

void Form::Show() {
  Load();
  // Load leaves loaded_ false when Form_Load unloaded the form, and then there is nothing to show.
  if (!loaded_) return;
  runtime_.Acted();
  // The window appears with its controls as they stand now.
  runtime_.FlushPeers();
  peer_->Show();
  MarkShown(true);
}

void Form::Hide() {
  Load();
  // Hiding an unloaded form loads it, hidden, and stops there.
  if (!loaded_ || !visible_) return;
  runtime_.Acted();
  MarkShown(false);
  peer_->Hide();
}

void Form::MarkShown(bool shown) {
  // Only real changes reach Modified, so repeated Show or Hide calls record no change.
  if (visible_ == shown) return;
  visible_ = shown;
  runtime_.Modified(this, Property::Visible);
}

void Form::Unload() {
  if (!loaded_) return;
  runtime_.Acted();
  // Pending peer work is dropped and timers are disarmed before the controls are handed off, so no
  // tick or update reaches a form that is going away. FormUnloaded receives the controls, and
  // clear leaves the moved-from vector empty.
  runtime_.ForgetPeers(*this);
  loaded_ = false;
  loading_ = false;
  visible_ = false;
  for (auto& control : controls_) {
    if (control->Kind() == ControlKind::Timer) runtime_.DisarmTimer(static_cast<Timer&>(*control));
    control->DetachPeer();
  }
  peer_.reset();
  runtime_.FormUnloaded(*this, std::move(controls_));
  controls_.clear();
}

bool Form::Visible() {
  Load();
  // Like every property access, reading Visible loads the form first, and the read is recorded for
  // timers.
  runtime_.Touched(this, Property::Visible);
  return visible_;
}

void Form::Visible(bool value) {
  if (value) {
    Show();
  } else {
    Hide();
  }
}

const std::string& Form::Caption() {
  Load();
  runtime_.Touched(this, Property::Caption);
  return caption_;
}

void Form::Caption(const std::string& value) {
  Load();
  // The read is recorded even when the value does not change. Modification and the face update
  // happen only when the text really differs, and the face update only when a window exists.
  runtime_.Touched(this, Property::Caption);
  if (caption_ == value) return;
  caption_ = value;
  runtime_.Modified(this, Property::Caption);
  if (peer_) runtime_.PeerChanged(*this);
}

std::int32_t Form::hWnd() {
  Load();
  return hWnd_;
}

void Form::PopupMenu(MenuItem& menu) {
  Load();
  runtime_.Acted();
  // Called before the face's popup, which waits for the user's choice. A null result, or a
  // disabled, hidden or separator item, runs no Click.
  runtime_.BeforeWaiting();
  MenuItem* chosen = runtime_.faces().windows.PopupMenu(*this, menu);
  if (chosen != nullptr && chosen->Enabled() && chosen->Visible() && !chosen->IsSeparator()) {
    chosen->RaiseClick();
  }
}

void Form::ContextMenuKey(Control* focused) {
  if (focused == nullptr || &focused->Parent() != this) return;
  // The context-menu key acts as a right-button release at the centre of the focused control. It
  // climbs containers to the first one with a MouseUp handler, adding each passed control's
  // offset. A 200 by 100 box gives (100, 50); if it has no handler and sits at left 30, top 10 in
  // a frame that has one, the frame gets (130, 60).
  float x = static_cast<float>(focused->Bounds().width) / 2;
  float y = static_cast<float>(focused->Bounds().height) / 2;
  for (Control* target = focused; target != nullptr; target = target->Container()) {
    if (target->MouseUp) {
      target->RaiseMouseUp({kRightButton, 0, x, y});
      return;
    }
    x += static_cast<float>(target->Bounds().left);
    y += static_cast<float>(target->Bounds().top);
  }
}

}  // namespace runtime
