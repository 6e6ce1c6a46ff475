// A control's widgets in a desktop window ("slots"), the routing of pointer events to the model,
// and the peers through which the model reaches them.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "runtime/controls.h"
#include "signal_connection.h"
#include "widgets/canvas.h"
#include "widgets/metrics.h"
#include "widgets/style.h"

namespace desktop {

// Enter and Space: the keys that press a focused button, link or list entry.
inline bool IsActivateKey(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter:
    case GDK_KEY_ISO_Enter:
    case GDK_KEY_space:
    case GDK_KEY_KP_Space:
      return true;
    default:
      return false;
  }
}

class DesktopWindow;
class WebEngine;

// The model's handlers may unload the window that raised them: a copy of the slot's life token
// says afterwards whether the slot (and so its window) still exists.
using LifeToken = std::shared_ptr<bool>;

class Slot {
 public:
  Slot(DesktopWindow& window, runtime::Control& control);
  virtual ~Slot();
  Slot(const Slot&) = delete;
  Slot& operator=(const Slot&) = delete;

  // The control, until its peer is detached.
  runtime::Control* Model() const { return control_; }
  // The control this slot was made for, as an identity only: it may be gone.
  const runtime::Control* Key() const { return key_; }
  // The control as its layout creates it.
  const runtime::ControlSpec& Row() const { return row_; }
  const PixelRect& Rect() const { return rect_; }
  // What the container holds: a frame's canvas, a label, a picture, or the box around a widget.
  GtkWidget* Outer() const { return outer_; }
  // The control's own widget: the frame's canvas, the label, the entry, the web view, ...
  GtkWidget* Inner() const { return inner_; }
  // Labels and pictures lie on their container's surface; everything else lies above it.
  virtual bool OnSurface() const { return false; }
  // A frame's canvas, which holds the controls inside the frame; nullptr for other kinds.
  virtual GtkWidget* ChildCanvas() const { return nullptr; }

  // Brings the widgets up to date with the model; nothing once the model or the widgets are gone.
  void Changed(runtime::Property what);
  void ApplyAll();
  // Tells assistive technology what the control is and what it is for: its caption or the
  // layout's name for it, and a link's role. Runs once the model's handlers are set.
  void Describe();
  // Paints what lies under a surface child: back colour and border.
  virtual void PaintUnder(cairo_t*, int /*width*/, int /*height*/) {}
  // The model let go of the control.
  void Detach() { control_ = nullptr; }
  // Drops every signal connection: the widgets are about to go, and with them the slot's life.
  void Disconnect();
  bool WidgetsGone() const { return !*life_; }

  // --- user events, raised through the runtime. Each returns false when a handler took the
  // window or this control away; the caller must then stop touching anything of the window.
  bool RaisePointer(const GdkEvent* event);
  bool RaiseClick();
  // Whether a press and release of the left button on the control is a click for the model.
  virtual bool Clickable() const { return false; }
  bool Crosshair() const { return row_.pointer == runtime::MousePointer::Cross; }

  // --- the keyboard focus
  // The widgets that hold the keyboard focus when the control has it, in the order Tab visits
  // them; none for kinds that never take it.
  virtual std::vector<GtkWidget*> FocusTargets() const { return {}; }
  // Whether the control takes the focus now, as the runtime's rule says; its widgets follow.
  void SetFocusable(bool focusable);
  bool Focusable() const { return focusable_; }
  // Whether a widget that has the focus is one of the control's.
  bool Holds(GtkWidget* focus) const;

 protected:
  // Brings the widgets up to date with one property of the control, which is there.
  virtual void Update(runtime::Property what, runtime::Control& control);
  DesktopWindow& window() const { return window_; }
  // Connects a signal of one of this slot's widgets to a handler that gets this slot.
  void Connect(gpointer instance, const char* signal, GCallback handler,
               GConnectFlags flags = GConnectFlags{});
  // Puts the control's own widget into a box of its own, whose window gives it its place in the
  // stacking order; pointer events that reach the box are the control's.
  void Boxed(GtkWidget* inner);
  // Sends pointer events of the control's own widget (button, entry) to the model.
  void ForwardPointer(GtkWidget* widget);
  // A label or picture that answers a click is a link: with the focus on it, Enter and Space
  // click it, and a dotted frame shows where the focus is.
  void ActAsLink();
  void SetWidgets(GtkWidget* outer, GtkWidget* inner) {
    outer_ = outer;
    inner_ = inner;
  }
  void ApplyStyle(GtkWidget* widget, const std::string& css) { style_.Apply(widget, css); }
  std::string FontCss() const;
  // Disconnect's first step, while the widgets are still there: a kind whose helpers keep
  // timers or signal handlers of their own stops them here.
  virtual void WidgetsGoing() {}
  // The name that assistive technology gives a control: the layout's name for it, else its
  // caption.
  std::string AccessibleName() const;
  static void Name(GtkWidget* widget, const std::string& name);
  // Describe's part for the control's own widget, which is there, as is the model: by default the
  // layout's name for it.
  virtual void DescribeInner() { Name(inner_, row_.accessibleName); }

  bool updating_ = false;  // the face is changing a widget: its signals are not the user's

 private:
  DesktopWindow& window_;
  runtime::Control* control_;
  const runtime::Control* key_;
  runtime::ControlSpec row_;
  PixelRect rect_;
  GtkWidget* outer_ = nullptr;
  GtkWidget* inner_ = nullptr;
  std::unique_ptr<CanvasHost> boxHost_;
  WidgetStyle style_;
  std::vector<SignalConnection> connections_;
  // Whether the slot and its widgets are still there: false once Disconnect ran, which comes
  // before the widgets and the slot go. A handler of the model may take the whole window away, so
  // the raisers keep a copy to read afterwards.
  LifeToken life_ = std::make_shared<bool>(true);
  bool focusable_ = false;
};

// The surface of a canvas: paints it, hit-tests its surface children and routes pointer events
// to the control under the pointer: a label or picture, else the canvas's owner (a frame, or the
// control in a box), else nothing (the window's client area).
class SurfaceHost final : public CanvasHost {
 public:
  using Painter = std::function<void(cairo_t*, int, int)>;
  SurfaceHost(DesktopWindow& window, GtkWidget* canvas, Slot* owner, Painter painter);
  void PaintSurface(cairo_t* cr, int width, int height) override;
  void PaintUnder(GtkWidget* child, cairo_t* cr, int width, int height) override;
  void Pointer(const GdkEvent* event, double x, double y) override;
  void Realized(GdkWindow* window) override;
  bool Focus(GtkDirectionType direction) override;

 private:
  Slot* Target(double x, double y) const;
  void ShowCursor(GdkWindow* window, bool crosshair);

  DesktopWindow& window_;
  GtkWidget* canvas_;
  Slot* owner_;
  Painter painter_;
  Slot* pressed_ = nullptr;
  bool crosshair_ = false;
};

// The slot for a control, or nullptr for controls without a widget (timers, menu items).
std::unique_ptr<Slot> MakeSlot(DesktopWindow& window, runtime::Control& control);
// The model's peer for a control that has a slot.
std::unique_ptr<runtime::ControlPeer> MakePeer(Slot& slot);

// "&File" as GTK's mnemonic "_File"; "&&" is a literal ampersand.
std::string Mnemonic(const std::string& caption);

}  // namespace desktop
