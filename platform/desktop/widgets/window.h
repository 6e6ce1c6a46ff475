// A loaded form's top-level window: the frame the layout asks for, the client area and a slot
// for every control.
#pragma once

#include <gtk/gtk.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/form.h"
#include "signal_connection.h"
#include "widgets/control_slots.h"

namespace desktop {

class FaceContext;

class DesktopWindow final : public runtime::WindowPeer {
 public:
  DesktopWindow(FaceContext& face, runtime::Form& form);
  ~DesktopWindow() override;
  DesktopWindow(const DesktopWindow&) = delete;
  DesktopWindow& operator=(const DesktopWindow&) = delete;

  // --- runtime::WindowPeer
  void Show() override;
  void Hide() override;
  void CaptionChanged() override;
  void SystemMenuChanged() override;
  void SetTopmost(bool topmost, bool showWithoutActivating) override;
  void Restore() override;
  void Present() override;
  // Brings the window forward for a user action at that X server time (0: none known), which
  // lets it take the focus from another program's window that the user worked in before.
  void PresentForUserAction(std::uint32_t userTime);

  runtime::Form& Model() const { return form_; }
  GtkWidget* Toplevel() const { return window_; }
  FaceContext& Face() const { return face_; }
  Slot* SlotOf(const runtime::Control& control) const;
  Slot* SlotOfWidget(const GtkWidget* outer) const;
  // When the window was last shown or presented, to pick a message box's owner.
  gint64 LastRaised() const { return lastRaised_; }
  // Destroys the widgets at once: the program is ending.
  void Destroy();

  // Tab and Shift+Tab: the focus moves on to the next control in the window's tab order, round
  // from the last to the first; whether it moved. Arrow keys never leave a control.
  bool MoveFocus(GtkDirectionType direction);
  // A control was shown, hidden, enabled or disabled: which controls a user can reach, and so
  // which take the focus, may have changed.
  void ReachChanged();

 private:
  void BuildControls();
  void ApplyWindowFunctions();
  void PaintClientArea(cairo_t* cr, int width, int height);
  static void OnRealize(GtkWidget* widget, gpointer self);
  static gboolean OnMapped(GtkWidget* widget, GdkEvent* event, gpointer self);
  void CentreWithFrame();
  static gboolean OnDelete(GtkWidget* widget, GdkEvent* event, gpointer self);
  static gboolean OnKey(GtkWidget* widget, GdkEventKey* event, gpointer self);
  static gboolean OnState(GtkWidget* widget, GdkEventWindowState* event, gpointer self);
  static gboolean OnFocusIn(GtkWidget* widget, GdkEvent* event, gpointer self);
  // Shows the window and leaves the focus where it is.
  void ShowWithoutFocus();
  // Shows the window, without the focus, under another copy's message box (an X window).
  void ShowUnder(unsigned long box);
  // While another copy's message box is active, shows the window under it and says so.
  bool ShowUnderAnotherCopysBox();
  // What follows every showing: the time of the last raise, and the web engine may start.
  void Shown();
  // Whether the window may be minimised: its layout has a minimize button and a system menu.
  bool Minimisable() const;
  // The slot whose widgets hold the window's focus, or nullptr.
  Slot* FocusedSlot() const;

  FaceContext& face_;
  runtime::Form& form_;
  GtkWidget* window_ = nullptr;
  GtkWidget* client_ = nullptr;
  std::unique_ptr<SurfaceHost> clientHost_;
  WidgetStyle frameStyle_;
  std::vector<std::unique_ptr<Slot>> slots_;  // layout order
  std::vector<SignalConnection> windowHandlers_;
  gint64 lastRaised_ = 0;
  bool centred_ = false;  // a centred window's frame has been centred once
  bool building_ = true;  // the controls' widgets are being made: reach is judged once at the end
};

}  // namespace desktop
