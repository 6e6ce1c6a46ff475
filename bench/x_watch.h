// X: the windows of a process, and when its first window is mapped and drawn into (DAMAGE).
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>

#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "child.h"
#include "wait.h"

namespace bench {

// Owns one Xlib connection for its whole life; copying is deleted because the destructor closes
// the display.
class X {
 public:
  X() {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("cannot open the X display");
    int error = 0;
    // DAMAGE event codes are numbered from damageEvent_; StartWatched recognises notifications as
    // damageEvent_ + XDamageNotify.
    if (!XDamageQueryExtension(display_, &damageEvent_, &error)) {
      throw std::runtime_error("the X server has no DAMAGE extension");
    }
    pidAtom_ = XInternAtom(display_, "_NET_WM_PID", False);
    clientListAtom_ = XInternAtom(display_, "_NET_CLIENT_LIST", False);
  }
  ~X() { XCloseDisplay(display_); }
  X(const X&) = delete;
  X& operator=(const X&) = delete;

  // x and y are the client area's top-left corner in root coordinates; id 0 stands for no window,
  // which callers test.
  struct Window {
    ::Window id = 0;
    int x = 0, y = 0, width = 0, height = 0;
  };

  // Gives -1 when the window has no _NET_WM_PID or the property is not exactly one 32-bit
  // CARDINAL; Xlib hands format-32 data back as an array of longs, hence the unsigned long read.
  long PidOf(::Window window) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    long pid = -1;
    if (XGetWindowProperty(display_, window, pidAtom_, 0, 1, False, XA_CARDINAL, &type, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
      if (type == XA_CARDINAL && format == 32 && count == 1) {
        pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
      }
      XFree(data);
    }
    return pid;
  }

  // The viewable top-level windows of a process that the window manager manages, client areas
  // on the screen.
  std::vector<Window> WindowsOf(pid_t pid) {
    std::vector<Window> found;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window root = DefaultRootWindow(display_);
    // Reads up to 4096 entries of the window manager's client list; without that property the
    // result is empty.
    if (XGetWindowProperty(display_, root, clientListAtom_, 0, 4096, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) != Success ||
        data == nullptr) {
      return found;
    }
    // Copied out first because XFree releases the buffer straight after.
    std::vector<::Window> clients(reinterpret_cast<::Window*>(data),
                                  reinterpret_cast<::Window*>(data) + count);
    XFree(data);
    for (::Window client : clients) {
      if (PidOf(client) != pid) continue;
      XWindowAttributes attributes;
      // Windows whose attributes cannot be read and windows that are not viewable are left out.
      if (!XGetWindowAttributes(display_, client, &attributes) ||
          attributes.map_state != IsViewable) {
        continue;
      }
      Window window{client, 0, 0, attributes.width, attributes.height};
      ::Window child = 0;
      // Translates the client's origin (0, 0) to root coordinates, so the window's position is a
      // screen position.
      XTranslateCoordinates(display_, client, root, 0, 0, &window.x, &window.y, &child);
      found.push_back(window);
    }
    return found;
  }

  // Keeps only exact size matches, so callers can pick a window by its known dimensions.
  std::vector<Window> WindowsOf(pid_t pid, int width, int height) {
    std::vector<Window> found;
    for (const Window& w : WindowsOf(pid)) {
      if (w.width == width && w.height == height) found.push_back(w);
    }
    return found;
  }

  // A time left at -1 was not reached within the limit; both times are counted from just before
  // the spawn.
  struct Start {
    pid_t pid = -1;
    double mappedMs = -1;
    double drawnMs = -1;
  };

  // Starts a program, then waits for its first top-level window to be mapped and drawn into.
  Start StartWatched(const std::vector<std::string>& command, const std::string& errors,
                     milliseconds limit) {
    ::Window root = DefaultRootWindow(display_);
    // Root substructure events are selected before the spawn so no top-level CreateNotify is
    // missed, and the discarding XSync drops anything queued earlier.
    XSelectInput(display_, root, SubstructureNotifyMask);
    XSync(display_, True);  // and drops the events queued so far
    struct Candidate {
      Damage damage = 0;
      bool mapped = false;
    };
    std::map<::Window, Candidate> candidates;
    Start start;
    Clock::time_point begun = Clock::now();
    start.pid = Spawn(command, errors);
    Clock::time_point end = begun + limit;
    auto ours = [&](::Window w) { return PidOf(w) == start.pid; };
    auto markMapped = [&](Candidate& c) {
      c.mapped = true;
      if (start.mappedMs < 0) start.mappedMs = MillisSince(begun);
    };
    // Runs until a mapped candidate of the process is drawn into, or the limit passes; when no
    // event is queued it polls the connection for up to 20 ms, so the deadline is checked
    // regularly.
    while (start.drawnMs < 0 && Clock::now() < end) {
      if (XPending(display_) == 0) {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        poll(&fd, 1, 20);
        continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      // Every new top-level window becomes a candidate whatever its pid, and ownership is checked
      // when it counts as mapped.
      if (event.type == CreateNotify && event.xcreatewindow.parent == root) {
        ::Window w = event.xcreatewindow.window;
        XSelectInput(display_, w, StructureNotifyMask);
        Candidate& c = candidates[w];
        // With XDamageReportNonEmpty one notification arrives when the damage region turns
        // non-empty; XDamageSubtract below empties it so a later drawing reports again.
        c.damage = XDamageCreate(display_, w, XDamageReportNonEmpty);
        // Mapped before we were listening: it counts from now.
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display_, w, &attributes) && attributes.map_state != IsUnmapped &&
            ours(w)) {
          markMapped(c);
        }
      } else if (event.type == MapNotify) {
        auto it = candidates.find(event.xmap.window);
        // MapNotify arrives through the StructureNotifyMask selected on each candidate; only the
        // first map of an own window sets mappedMs.
        if (it != candidates.end() && !it->second.mapped && ours(it->first)) {
          markMapped(it->second);
        }
      } else if (event.type == damageEvent_ + XDamageNotify) {
        auto* damage = reinterpret_cast<XDamageNotifyEvent*>(&event);
        auto it = candidates.find(damage->drawable);
        if (it != candidates.end()) {
          // Damage on a candidate that is not yet mapped is subtracted but not timed, so drawing
          // before the map does not end the wait.
          XDamageSubtract(display_, damage->damage, None, None);
          if (it->second.mapped) start.drawnMs = MillisSince(begun);
        }
      }
    }
    // Stops listening and destroys every damage object; the final discarding XSync drops events
    // left over, so later calls start from an empty queue.
    XSelectInput(display_, root, NoEventMask);
    for (auto& [w, c] : candidates) {
      XSelectInput(display_, w, NoEventMask);
      XDamageDestroy(display_, c.damage);
    }
    XSync(display_, True);  // and drops the events queued so far
    return start;
  }

 private:
  Display* display_ = nullptr;
  int damageEvent_ = 0;
  Atom pidAtom_ = None;
  Atom clientListAtom_ = None;
};

// Used as an Xlib error handler it ignores every error, whereas the default handler ends the
// process, for example when a listed window is destroyed before it is queried.
inline int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace bench
