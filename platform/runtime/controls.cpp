// Controls: property storage, change notification and event raising.
#include "runtime/controls.h"

#include "runtime/form.h"
#include "runtime/runtime.h"

namespace runtime {

// The fore colour defaults to black and the font to the form's layout font when the spec names
// none; the back colour keeps the spec's optional as it is.
Control::Control(Form& form, const ControlSpec& spec)
    : form_(form),
      spec_(spec),
      visible_(spec.visible),
      enabled_(spec.enabled),
      text_(spec.caption),
      foreColor_(spec.foreColor.value_or(colors::kBlack)),
      backColor_(spec.backColor),
      font_(spec.font.value_or(form.Layout().font)) {}

Control::~Control() = default;

Runtime& Control::runtime() const {
  return form_.runtime();
}

// Walks up through the container_ links: a control counts as visible only when it and every
// container above it are visible.
bool Control::EffectivelyVisible() const {
  for (const Control* c = this; c != nullptr; c = c->container_) {
    if (!c->visible_) return false;
  }
  return true;
}

void Control::Observed(Property what) const {
  runtime().Touched(this, what);
}

// The runtime is told first, then the peer when there is one; without a peer only the runtime
// hears of the change.
void Control::Modified(Property what) {
  runtime().Modified(this, what);
  Notify(what);
}

void Control::Notify(Property what) {
  if (peer_) runtime().PeerChanged(*this, what);
}

bool Control::Visible() const {
  Observed(Property::Visible);
  return visible_;
}

// Reading and writing both call Observed; writing the current value stops there, with no Modified
// and nothing sent to the peer.
void Control::Visible(bool value) {
  Observed(Property::Visible);
  if (visible_ == value) return;
  visible_ = value;
  Modified(Property::Visible);
}

bool Control::Enabled() const {
  Observed(Property::Enabled);
  return enabled_;
}

void Control::Enabled(bool value) {
  Observed(Property::Enabled);
  if (enabled_ == value) return;
  enabled_ = value;
  // For a timer the runtime is told before Modified runs, with enabled_ already holding the new
  // value.
  if (Kind() == ControlKind::Timer) {
    runtime().TimerChanged(static_cast<Timer&>(*this));
  }
  Modified(Property::Enabled);
}

const std::string& Control::Caption() const {
  Observed(Property::Caption);
  return text_;
}

void Control::Caption(const std::string& value) {
  Observed(Property::Caption);
  if (text_ == value) return;
  text_ = value;
  Modified(Property::Caption);
}

Color Control::ForeColor() const {
  Observed(Property::ForeColor);
  return foreColor_;
}

void Control::ForeColor(Color value) {
  Observed(Property::ForeColor);
  // Every write reaches the face, the same colour again too: hover handlers rewrite colours
  // freely. Only a new colour is a change, though.
  if (foreColor_ != value) {
    foreColor_ = value;
    // Calls runtime().Modified directly rather than Modified, which would also notify the peer;
    // the peer is notified once below for every write.
    runtime().Modified(this, Property::ForeColor);
  }
  Notify(Property::ForeColor);
}

std::optional<Color> Control::BackColor() const {
  Observed(Property::BackColor);
  return backColor_;
}

// Nothing is dispatched when no Click handler is set, and the form is passed along with the
// handler.
void Control::RaiseClick() {
  if (Click) runtime().Dispatch(Click, &form_);
}

void Control::RaiseMouseUp(const MouseArgs& a) {
  if (MouseUp) runtime().Dispatch([&] { MouseUp(a.Button, a.Shift, a.X, a.Y); }, &form_);
}

void Control::RaiseMouseMove(const MouseArgs& a) {
  if (MouseMove) runtime().Dispatch([&] { MouseMove(a.Button, a.Shift, a.X, a.Y); }, &form_);
}

// Replacing a peer destroys the previous one; after DetachPeer, Notify sends nothing and
// WebBrowser::View returns null.
void Control::AttachPeer(std::unique_ptr<ControlPeer> peer) {
  peer_ = std::move(peer);
}

void Control::DetachPeer() {
  peer_.reset();
}

void TextBox::UserEdit(const std::string& text) {
  Caption(text);
}

ComboBox::ComboBox(Form& form, const ControlSpec& spec) : Control(form, spec), items_(spec.items) {}

int ComboBox::ListIndex() const {
  Observed(Property::ListIndex);
  return listIndex_;
}

void ComboBox::UserSelect(int index) {
  // An index outside the list is ignored: with two items, 2 and -1 change nothing and raise no
  // Click.
  if (index < 0 || index >= static_cast<int>(items_.size())) return;
  // The order matters to observers: the caption changes first, then ListIndex is reported, and
  // Click is raised last, when both already hold the new choice.
  listIndex_ = index;
  Caption(items_[static_cast<std::size_t>(index)]);
  Modified(Property::ListIndex);
  RaiseClick();
}

void ComboBox::UserEdit(const std::string& text) {
  if (Spec().comboStyle == ComboStyle::DropDownList) return;  // a list cannot be typed into
  Caption(text);
}

float ProgressBar::Value() const {
  Observed(Property::Value);
  return value_;
}

void ProgressBar::Value(float value) {
  // Checked before anything else, with both ends allowed: with Min 0 and Max 100, 100 is stored,
  // while 100.5 throws error 380 and leaves value_ untouched.
  if (value < Min() || value > Max()) {
    throw RuntimeError(380, "Invalid property value");
  }
  Observed(Property::Value);
  if (value_ == value) return;
  value_ = value;
  Modified(Property::Value);
}

Timer::Timer(Form& form, const ControlSpec& spec) : Control(form, spec), interval_(spec.interval) {}

Timer::~Timer() {
  // A timer that is still armed is disarmed through the runtime as it is destroyed.
  if (armed_) runtime().DisarmTimer(*this);
}

WebViewPeer* WebBrowser::View() const {
  // dynamic_cast gives null both when there is no peer and when the peer is of another type, and
  // the callers below then throw error 91.
  return dynamic_cast<WebViewPeer*>(Peer());
}

void WebBrowser::Navigate(const std::string& address) {
  WebViewPeer* view = View();
  if (view == nullptr) throw RuntimeError(91, "Object variable or With block variable not set");
  // The runtime hears of the action before the view navigates.
  runtime().Acted();
  view->Navigate(address);
}

void WebBrowser::ShowOwnPage(OwnPage page, const std::string& tryAgain) {
  WebViewPeer* view = View();
  if (view == nullptr) throw RuntimeError(91, "Object variable or With block variable not set");
  runtime().Acted();
  view->ShowOwnPage(page, tryAgain);
}

const std::string& WebBrowser::LocationURL() const {
  WebViewPeer* view = View();
  if (view == nullptr) throw RuntimeError(91, "Object variable or With block variable not set");
  // The face reports every change of the address (Runtime::ExternalChange).
  Observed(Property::Location);
  return view->LocationURL();
}

// Children that are not menu items are skipped; the rest keep their order.
std::vector<MenuItem*> MenuItem::Items() const {
  std::vector<MenuItem*> items;
  for (Control* child : Children()) {
    if (auto* item = dynamic_cast<MenuItem*>(child)) items.push_back(item);
  }
  return items;
}

}  // namespace runtime
