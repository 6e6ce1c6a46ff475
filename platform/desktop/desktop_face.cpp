// The desktop face, assembled: GTK started, then one part per interface over the context they
// share.
#include "desktop/desktop_face.h"

#include "desktop_services.h"
#include "event_loop.h"
#include "face_context.h"
#include "gtk_start.h"
#include "running_copies.h"
#include "timer_clock.h"
#include "widgets/window.h"
#include "window_system.h"

namespace desktop {

// Members are built in the order they are declared, which the constructor's list follows. StartGtk
// runs first, services exists before context reads its AppPath, and context exists before the four
// parts that take it. Moving a declaration changes that order.
struct DesktopFace::Parts {
  explicit Parts(const Options& options)
      : startupTime(StartGtk()),
        context(services.AppPath(), options.siteBase, services, startupTime),
        clock(context),
        windows(context),
        copies(context),
        loop(context) {}

  std::uint32_t startupTime;  // GTK starts before anything else of the face
  LinuxDesktopServices services;
  FaceContext context;
  GlibTimerClock clock;
  GtkWindowSystem windows;
  RegistryRunningCopies copies;
  GtkEventLoop loop;

  // Finds the window through the control's parent form and asks that window for the slot. Returns
  // nullptr when the form has no live window or the window has no slot for the control.
  Slot* SlotOf(const runtime::Control& control) const {
    DesktopWindow* window = context.WindowOf(control.Parent());
    return window != nullptr ? window->SlotOf(control) : nullptr;
  }
};

DesktopFace::DesktopFace() : DesktopFace(Options{}) {}

// If StartGtk throws, the Parts under construction are torn down and the exception reaches the
// caller.
DesktopFace::DesktopFace(Options options) : parts_(std::make_unique<Parts>(options)) {}

DesktopFace::~DesktopFace() = default;

// Each part fills one interface the runtime asks for; the services part also serves as the desktop
// services.
runtime::Faces DesktopFace::Faces() {
  return runtime::Faces{parts_->clock, parts_->windows, parts_->copies, parts_->services,
                        parts_->loop};
}

GtkWidget* DesktopFace::WindowWidget(const runtime::Form& form) const {
  DesktopWindow* window = parts_->context.WindowOf(form);
  return window != nullptr ? window->Toplevel() : nullptr;
}

GtkWidget* DesktopFace::ControlWidget(const runtime::Control& control) const {
  Slot* slot = parts_->SlotOf(control);
  return slot != nullptr ? slot->Outer() : nullptr;
}

GtkWidget* DesktopFace::InnerWidget(const runtime::Control& control) const {
  Slot* slot = parts_->SlotOf(control);
  return slot != nullptr ? slot->Inner() : nullptr;
}

bool DesktopFace::WebSandboxed() const {
  return parts_->context.Web().Sandboxed();
}

std::uint64_t DesktopFace::TimerWakeups() const {
  return parts_->clock.Wakeups();
}

}  // namespace desktop
