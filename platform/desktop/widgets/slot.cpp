// What the slots of every kind share: the model's changes reaching the widgets, the user's
// pointer and clicks reaching the model, the surface of a canvas, and the slot and peer for a
// control of each kind.
#include <memory>
#include <string>
#include <utility>

#include "guard.h"
#include "widgets/control_slots.h"
#include "widgets/slot_kinds.h"
#include "widgets/window.h"

namespace desktop {

namespace {

// GDK numbers the buttons 1 left, 2 middle, 3 right. Any other button gives 0, which RaisePointer
// takes as nothing to report.
int ButtonCode(guint button) {
  switch (button) {
    case 1:
      return runtime::kLeftButton;
    case 2:
      return runtime::kMiddleButton;
    case 3:
      return runtime::kRightButton;
    default:
      return 0;
  }
}

// The modifier keys as the runtime's bits: Shift with Ctrl held gives kShiftMask | kCtrlMask.
int ShiftCode(guint state) {
  return ((state & GDK_SHIFT_MASK) != 0 ? runtime::kShiftMask : 0) |
         ((state & GDK_CONTROL_MASK) != 0 ? runtime::kCtrlMask : 0) |
         ((state & GDK_MOD1_MASK) != 0 ? runtime::kAltMask : 0);
}

// The buttons held during a motion, so that a drag with left and right held reports kLeftButton |
// kRightButton.
int HeldButtons(guint state) {
  return ((state & GDK_BUTTON1_MASK) != 0 ? runtime::kLeftButton : 0) |
         ((state & GDK_BUTTON3_MASK) != 0 ? runtime::kRightButton : 0) |
         ((state & GDK_BUTTON2_MASK) != 0 ? runtime::kMiddleButton : 0);
}

// Where a point on the screen lies in a widget.
void ScreenToWidget(GtkWidget* widget, double xRoot, double yRoot, double& x, double& y) {
  int ox = 0;
  int oy = 0;
  // The GdkWindow's origin is in screen coordinates. A widget without a window of its own draws in
  // its parent's, so its allocation is added. Example: origin (200,100), allocation (10,20) and a
  // pointer at (215,130) give (5,10).
  if (GdkWindow* window = gtk_widget_get_window(widget); window != nullptr) {
    gdk_window_get_origin(window, &ox, &oy);
  }
  if (!gtk_widget_get_has_window(widget)) {
    GtkAllocation allocation;
    gtk_widget_get_allocation(widget, &allocation);
    ox += allocation.x;
    oy += allocation.y;
  }
  x = xRoot - ox;
  y = yRoot - oy;
}

// The model holds this peer. Destroying it detaches the slot, so Changed and the raisers see no
// control and do nothing.
class SlotPeer final : public runtime::ControlPeer {
 public:
  explicit SlotPeer(Slot& slot) : slot_(slot) {}
  ~SlotPeer() override { slot_.Detach(); }
  void Changed(runtime::Property what) override { slot_.Changed(what); }

 private:
  Slot& slot_;
};

}  // namespace

// ---------------------------------------------------------------------------------------------

Slot::Slot(DesktopWindow& window, runtime::Control& control)
    : window_(window),
      control_(&control),
      key_(&control),
      row_(control.Spec()),
      rect_(Pixels(control.Spec().rect)) {}

Slot::~Slot() {
  // A slot destroyed without an earlier Disconnect still drops its connections. One that already
  // ran returns at once.
  Disconnect();
}

std::string Slot::FontCss() const {
  // An empty string once the model has let go of the control.
  return control_ != nullptr ? CssFont(control_->TextFont()) : "";
}

std::string Slot::AccessibleName() const {
  // The layout's name wins. The caption is used only when there is no such name and the model is
  // still there.
  if (!row_.accessibleName.empty() || control_ == nullptr) return row_.accessibleName;
  return control_->Caption();
}

void Slot::Name(GtkWidget* widget, const std::string& name) {
  // Empty names are skipped, so an unnamed control keeps the default name of its accessible
  // object.
  if (widget != nullptr && !name.empty()) {
    atk_object_set_name(gtk_widget_get_accessible(widget), name.c_str());
  }
}

void Slot::Describe() {
  if (WidgetsGone() || control_ == nullptr) return;
  // The box around a widget only gives it its place: assistive technology passes over it.
  if (outer_ != inner_) atk_object_set_role(gtk_widget_get_accessible(outer_), ATK_ROLE_FILLER);
  DescribeInner();
}

void Slot::Changed(runtime::Property what) {
  // Changes that arrive after Detach or Disconnect are dropped.
  if (WidgetsGone() || control_ == nullptr) return;
  Update(what, *control_);
  // What is shown and enabled decides what lies within the user's reach.
  if (what == runtime::Property::Visible || what == runtime::Property::Enabled) {
    window_.ReachChanged();
  }
}

void Slot::SetFocusable(bool focusable) {
  // The flag is kept even when the widgets are gone, so Focusable still answers.
  focusable_ = focusable;
  if (WidgetsGone()) return;
  for (GtkWidget* widget : FocusTargets()) gtk_widget_set_can_focus(widget, focusable);
}

bool Slot::Holds(GtkWidget* focus) const {
  if (focus == nullptr || WidgetsGone()) return false;
  for (GtkWidget* widget : FocusTargets()) {
    // The ancestor test counts a focus inside a target, such as the entry inside a combo box.
    if (focus == widget || gtk_widget_is_ancestor(focus, widget)) return true;
  }
  return false;
}

void Slot::ApplyAll() {
  // Visible comes last, so a widget is shown only after its caption, colours, value and selection
  // are set.
  for (runtime::Property what :
       {runtime::Property::Caption, runtime::Property::ForeColor, runtime::Property::BackColor,
        runtime::Property::Value, runtime::Property::ListIndex, runtime::Property::Enabled,
        runtime::Property::Visible}) {
    Changed(what);
  }
}

void Slot::Update(runtime::Property what, runtime::Control& control) {
  switch (what) {
    case runtime::Property::Visible: {
      // Showing and hiding act on the outer widget, so a boxed control goes with its box. Enabled
      // acts on the inner widget.
      gtk_widget_set_visible(outer_, control.Visible());
      GtkWidget* parent = gtk_widget_get_parent(outer_);
      // A canvas parent is restacked and repainted, since what it paints around and under the
      // child changes with the child's visibility.
      if (parent != nullptr && IsCanvas(parent)) {
        CanvasRestack(parent);
        gtk_widget_queue_draw(parent);
      }
      break;
    }
    case runtime::Property::Enabled:
      gtk_widget_set_sensitive(inner_, control.Enabled());
      break;
    default:
      break;
  }
}

void Slot::Connect(gpointer instance, const char* signal, GCallback handler, GConnectFlags flags) {
  // Each handler gets this slot as its data and finds it again with Self<Slot>. The connections
  // live until Disconnect clears them.
  connections_.emplace_back(instance, signal, handler, this, flags);
}

void Slot::Disconnect() {
  if (WidgetsGone()) return;  // the widgets may be freed by now
  // WidgetsGoing runs first, while the widgets are still there. Clearing the connections then
  // keeps their handlers from reaching this slot. Unhooking the canvas host stops the canvas
  // calling back. Last, the life token turns false for the copies the raisers hold.
  WidgetsGoing();
  connections_.clear();
  if (outer_ != nullptr && IsCanvas(outer_)) CanvasSetHost(outer_, nullptr);
  *life_ = false;
}

void Slot::Boxed(GtkWidget* inner) {
  // The box has the control's size and the inner widget fills it from (0,0). Its host has this
  // slot as owner and no painter, so pointer events on the box go to this slot.
  GtkWidget* box = CanvasNew(rect_.width, rect_.height);
  boxHost_ = std::make_unique<SurfaceHost>(window_, box, this, nullptr);
  CanvasSetHost(box, boxHost_.get());
  CanvasPut(box, inner, {0, 0, rect_.width, rect_.height}, false);
  gtk_widget_show(inner);
  SetWidgets(box, inner);
}

void Slot::ForwardPointer(GtkWidget* widget) {
  gtk_widget_add_events(widget,
                        GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  // The plus turns the captureless lambda into a plain function pointer for G_CALLBACK. Returning
  // TRUE ends GTK's handling of the event.
  auto handler = +[](GtkWidget*, GdkEvent* event, gpointer data) -> gboolean {
    return Guarded("a pointer event", [&]() -> gboolean {
      // Let the widget go on with the event, unless a handler took the window away.
      return Self<Slot>(data)->RaisePointer(event) ? FALSE : TRUE;
    });
  };
  Connect(widget, "button-release-event", G_CALLBACK(handler));
  Connect(widget, "motion-notify-event", G_CALLBACK(handler));
}

void Slot::ActAsLink() {
  auto key = +[](GtkWidget*, GdkEventKey* event, gpointer data) -> gboolean {
    return Guarded("a key on a link", [&]() -> gboolean {
      // Other keys return FALSE, so GTK still handles them, Tab among them.
      if (!IsActivateKey(event->keyval)) return FALSE;
      Self<Slot>(data)->RaiseClick();
      return TRUE;
    });
  };
  auto focus = +[](GtkWidget* widget, GdkEvent*, gpointer) -> gboolean {
    // Focus in and out repaint the parent, so the dotted frame appears or vanishes. FALSE lets GTK
    // go on with the focus change.
    if (GtkWidget* parent = gtk_widget_get_parent(widget); parent != nullptr) {
      gtk_widget_queue_draw(parent);
    }
    return FALSE;
  };
  auto frame = +[](GtkWidget* widget, cairo_t* cr, gpointer data) -> gboolean {
    return Guarded("drawing a link's focus", [&]() -> gboolean {
      runtime::Control* control = Self<Slot>(data)->Model();
      if (!gtk_widget_has_focus(widget) || control == nullptr) return FALSE;
      const bool label = control->Kind() == runtime::ControlKind::Label;
      // A label's frame takes its text colour, and any other kind's frame is light grey.
      SetSourceColor(cr, label ? control->ForeColor() : runtime::colors::kLightGrey);
      const double dots[] = {1.0};
      // A single dash length of 1 draws alternate one-pixel dots. The half-pixel offset centres
      // the line on pixel rows: a 40x20 widget gets a rectangle from (0.5,0.5) to (39.5,19.5).
      cairo_set_dash(cr, dots, 1, 0);
      cairo_set_line_width(cr, 1.0);
      cairo_rectangle(cr, 0.5, 0.5, gtk_widget_get_allocated_width(widget) - 1.0,
                      gtk_widget_get_allocated_height(widget) - 1.0);
      cairo_stroke(cr);
      return FALSE;
    });
  };
  Connect(inner_, "key-press-event", G_CALLBACK(key));
  Connect(inner_, "focus-in-event", G_CALLBACK(focus));
  Connect(inner_, "focus-out-event", G_CALLBACK(focus));
  // Connected after the default handler, so the frame is drawn over the widget's own content.
  Connect(inner_, "draw", G_CALLBACK(frame), G_CONNECT_AFTER);
}

bool Slot::RaisePointer(const GdkEvent* event) {
  // A local copy, because control_ may become nullptr while a handler runs.
  runtime::Control* control = control_;
  if (control == nullptr || WidgetsGone()) return false;
  runtime::MouseArgs args;
  double xRoot = 0;
  double yRoot = 0;
  guint state = 0;
  if (event->type == GDK_BUTTON_RELEASE) {
    // With no handler nothing is raised, and true says the window is still there.
    if (!control->MouseUp) return true;
    args.Button = ButtonCode(event->button.button);
    if (args.Button == 0) return true;
    xRoot = event->button.x_root;
    yRoot = event->button.y_root;
    state = event->button.state;
  } else if (event->type == GDK_MOTION_NOTIFY) {
    if (!control->MouseMove) return true;
    xRoot = event->motion.x_root;
    yRoot = event->motion.y_root;
    state = event->motion.state;
    args.Button = HeldButtons(state);
  } else {
    return true;
  }
  args.Shift = ShiftCode(state);
  double x = 0;
  double y = 0;
  // Coordinates are measured from the outer widget, the box or canvas, then given in twips: 10
  // pixels become 150.
  ScreenToWidget(outer_, xRoot, yRoot, x, y);
  args.X = Twips(x);
  args.Y = Twips(y);
  // The token is copied before the raise. If the handler unloads the window and the slot goes, the
  // copy still holds the flag, which Disconnect has set false by then.
  LifeToken life = life_;
  if (event->type == GDK_BUTTON_RELEASE) {
    control->RaiseMouseUp(args);
  } else {
    control->RaiseMouseMove(args);
  }
  if (!*life) return false;  // this slot is gone, with its window
  // True only when the model still holds the control.
  return control_ != nullptr;
}

bool Slot::RaiseClick() {
  runtime::Control* control = control_;
  if (control == nullptr || WidgetsGone()) return false;
  if (!control->Click) return true;
  LifeToken life = life_;
  control->RaiseClick();
  if (!*life) return false;
  return control_ != nullptr;
}

// ---------------------------------------------------------------------------------------------

SurfaceHost::SurfaceHost(DesktopWindow& window, GtkWidget* canvas, Slot* owner, Painter painter)
    : window_(window), canvas_(canvas), owner_(owner), painter_(std::move(painter)) {}

void SurfaceHost::PaintSurface(cairo_t* cr, int width, int height) {
  // A box's host has no painter and paints nothing.
  if (painter_) painter_(cr, width, height);
}

void SurfaceHost::PaintUnder(GtkWidget* child, cairo_t* cr, int width, int height) {
  // A child without a slot gets nothing painted under it.
  if (Slot* slot = window_.SlotOfWidget(child); slot != nullptr) {
    slot->PaintUnder(cr, width, height);
  }
}

Slot* SurfaceHost::Target(double x, double y) const {
  if (GtkWidget* child = CanvasSurfaceChildAt(canvas_, x, y); child != nullptr) {
    // A surface child under the point takes the event over the owner. For a child without a slot
    // the result is nullptr.
    return window_.SlotOfWidget(child);
  }
  return owner_;
}

void SurfaceHost::ShowCursor(GdkWindow* window, bool crosshair) {
  if (window == nullptr) return;
  GdkCursor* cursor =
      gdk_cursor_new_from_name(gdk_window_get_display(window), crosshair ? "crosshair" : "default");
  gdk_window_set_cursor(window, cursor);
  if (cursor != nullptr) g_object_unref(cursor);
  // The cursor shown is remembered, so Pointer replaces it only when the target's pointer differs.
  crosshair_ = crosshair;
}

void SurfaceHost::Realized(GdkWindow* window) {
  // Every canvas sets its own cursor, so that none inherits a crosshair from the one below.
  ShowCursor(window, owner_ != nullptr && owner_->Crosshair());
}

bool SurfaceHost::Focus(GtkDirectionType direction) {
  return window_.MoveFocus(direction);
}

void SurfaceHost::Pointer(const GdkEvent* event, double x, double y) {
  // The cursor follows the target on every event, for example from a plain label onto a crosshair
  // picture.
  Slot* target = Target(x, y);
  bool crosshair = target != nullptr && target->Crosshair();
  if (crosshair != crosshair_) ShowCursor(gtk_widget_get_window(canvas_), crosshair);
  switch (event->type) {
    case GDK_BUTTON_PRESS:
      if (event->button.button == 1) pressed_ = target;
      break;
    case GDK_BUTTON_RELEASE: {
      // A click is a press and a release of the left button on the same control.
      bool left = event->button.button == 1;
      // The click is decided before pressed_ is cleared. A press on A and a release on B gives no
      // click, though B still gets its MouseUp.
      bool click = left && target != nullptr && pressed_ == target && target->Clickable();
      if (left) pressed_ = nullptr;
      if (target == nullptr) break;
      // MouseUp comes before Click. A false result means this canvas, and this host, may be gone.
      if (!target->RaisePointer(event)) return;  // the handler took this canvas away
      if (click) target->RaiseClick();
      break;
    }
    case GDK_MOTION_NOTIFY:
      // The result is not needed, since nothing follows the raise.
      if (target != nullptr) target->RaisePointer(event);
      break;
    default:
      break;
  }
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Slot> MakeSlot(DesktopWindow& window, runtime::Control& control) {
  switch (control.Kind()) {
    case runtime::ControlKind::Frame:
      return MakeFrameSlot(window, control);
    case runtime::ControlKind::Label:
      return MakeLabelSlot(window, control);
    case runtime::ControlKind::TextBox:
      return MakeTextBoxSlot(window, control);
    case runtime::ControlKind::ComboBox:
      // The combo's slot needs the ComboBox type, which this kind's control has.
      return MakeComboSlot(window, static_cast<runtime::ComboBox&>(control));
    case runtime::ControlKind::CommandButton:
      return MakeButtonSlot(window, control);
    case runtime::ControlKind::Image:
      return MakeImageSlot(window, control);
    case runtime::ControlKind::ProgressBar:
      return MakeProgressSlot(window, control);
    case runtime::ControlKind::WebBrowser:
      return MakeWebSlot(window, control);
    case runtime::ControlKind::Timer:
    case runtime::ControlKind::Menu:
      return nullptr;
  }
  return nullptr;
}

std::unique_ptr<runtime::ControlPeer> MakePeer(Slot& slot) {
  // A web peer when MakeWebPeer gives one, else a plain SlotPeer.
  if (auto peer = MakeWebPeer(slot)) return peer;
  return std::make_unique<SlotPeer>(slot);
}

// Examples: "&File" gives "_File", "A&&B" gives "A&B", and "my_file" gives "my__file", so that an
// underscore shows as written.
std::string Mnemonic(const std::string& caption) {
  std::string result;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    char c = caption[i];
    if (c == '_') {
      result += "__";
    } else if (c == '&' && i + 1 < caption.size() && caption[i + 1] == '&') {
      result += '&';
      ++i;
    } else if (c == '&') {
      result += '_';
    } else {
      result += c;
    }
  }
  return result;
}

}  // namespace desktop
