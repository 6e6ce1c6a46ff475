// The desktop face: every loaded form as a GTK window, its controls as widgets, web views on
// WebKitGTK, and the runtime's timers on the GLib main loop.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/faces.h"

struct _GtkWidget;

namespace runtime {
class Control;
class Form;
}  // namespace runtime

namespace desktop {

// The face is assembled from one part per interface the runtime asks of it; they share what
// the face's windows share, and nothing of them is public but the interfaces.
class DesktopFace final {
 public:
  struct Options {
    // Scheme and host of the chat site, without a trailing slash: the one origin whose pages may
    // show desktop notifications. Empty: no page may.
    std::string siteBase;
  };

  // Opens the X display; throws std::runtime_error when there is none.
  DesktopFace();
  explicit DesktopFace(Options options);
  ~DesktopFace();
  DesktopFace(const DesktopFace&) = delete;
  DesktopFace& operator=(const DesktopFace&) = delete;

  // The face as the runtime holds it.
  runtime::Faces Faces();

  // --- for tests: the GtkWindow of a loaded form; the widget that stands for a control in its
  // container (a frame's panel, a label, or the box around any other widget); the widget inside
  // that box (the entry, button, web view, ...). nullptr when there is none.
  _GtkWidget* WindowWidget(const runtime::Form& form) const;
  _GtkWidget* ControlWidget(const runtime::Control& control) const;
  _GtkWidget* InnerWidget(const runtime::Control& control) const;
  // Whether web processes run in the bubblewrap sandbox.
  bool WebSandboxed() const;
  // How often the timer source has woken up: once per due time, however many timers are due.
  std::uint64_t TimerWakeups() const;

 private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

}  // namespace desktop
