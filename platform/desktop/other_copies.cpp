// The active window's class, process and type, read from its X properties.
#include "other_copies.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

#include <cstring>

#include "linux/process_tree.h"

namespace desktop {

namespace {

// A 32-bit value of a window's property, or 0.
unsigned long Property32(Display* display, Window window, const char* property, Atom type) {
  Atom actualType = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  Atom name = XInternAtom(display, property, False);
  unsigned long value = 0;
  // A single 32-bit item is asked for, of the given type. Xlib hands format-32 items back as C
  // longs, hence the read as unsigned long.
  if (XGetWindowProperty(display, window, name, 0, 1, False, type, &actualType, &format, &count,
                         &after, &data) == Success &&
      data != nullptr && format == 32 && count == 1) {
    value = *reinterpret_cast<unsigned long*>(data);
  }
  // XGetWindowProperty may allocate data even when the type or format does not match, so the data
  // is freed on every path.
  if (data != nullptr) XFree(data);
  return value;
}

bool ThisProgramsClass(Display* display, Window window) {
  XClassHint hint{};
  // Without WM_CLASS the hint's strings stay null and there is nothing to free.
  if (XGetClassHint(display, window, &hint) == 0) return false;
  const char* program = g_get_prgname();
  // Only the instance name is compared with the program name; the class part is ignored.
  bool ours =
      hint.res_name != nullptr && program != nullptr && std::strcmp(hint.res_name, program) == 0;
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return ours;
}

}  // namespace

// Every X call runs inside one error trap, and its errors are dropped at the pop. A window that
// goes between the calls then yields zeros instead of an X error.
OtherCopysWindow ActiveWindowOfAnotherCopy(GtkWidget* widget) {
  GdkDisplay* gdkDisplay = gtk_widget_get_display(widget);
  Display* display = gdk_x11_display_get_xdisplay(gdkDisplay);
  OtherCopysWindow found;
  gdk_x11_display_error_trap_push(gdkDisplay);  // the window may go at any moment
  Window active = Property32(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW", XA_WINDOW);
  // A window without _NET_WM_PID reads as process 0, which is never this process, so it counts as
  // another copy's.
  if (active != 0 && ThisProgramsClass(display, active) &&
      Property32(display, active, "_NET_WM_PID", XA_CARDINAL) !=
          static_cast<unsigned long>(linux_platform::OwnProcessId())) {
    found.xid = active;
    // Only the first atom of the window's type list is read, so a dialog counts as a box only when
    // the dialog type comes first.
    found.box = Property32(display, active, "_NET_WM_WINDOW_TYPE", XA_ATOM) ==
                XInternAtom(display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
  }
  gdk_x11_display_error_trap_pop_ignored(gdkDisplay);
  return found;
}

void StackUnder(GtkWidget* toplevel, unsigned long sibling) {
  GdkWindow* window = gtk_widget_get_window(toplevel);
  // A toplevel that is not realized has no X window to restack.
  if (window == nullptr) return;
  GdkDisplay* display = gtk_widget_get_display(toplevel);
  XWindowChanges below{};
  below.sibling = sibling;
  below.stack_mode = Below;
  gdk_x11_display_error_trap_push(display);
  // Xlib's restack request that goes through the window manager, so the sibling need not share
  // this window's parent.
  XReconfigureWMWindow(gdk_x11_display_get_xdisplay(display), gdk_x11_window_get_xid(window),
                       gdk_x11_screen_get_screen_number(gtk_widget_get_screen(toplevel)),
                       CWSibling | CWStackMode, &below);
  gdk_x11_display_error_trap_pop_ignored(display);
}

}  // namespace desktop
