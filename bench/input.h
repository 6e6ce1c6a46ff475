// Driving the programs as a user would: pointer moves and clicks through xdotool, and typing with
// real key events (XTest) into whatever window has the keyboard focus.
#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "wait.h"

namespace bench {

inline void Xdotool(std::vector<std::string> args) {
  args.insert(args.begin(), "xdotool");
  Run(args);
}

inline void Click(int x, int y, int button) {
  Xdotool({"mousemove", "--sync", std::to_string(x), std::to_string(y)});
  Xdotool({"click", std::to_string(button)});
}

// Types a text over and over, one key every interval, Return after each pass, on a connection
// of its own so that the benchmark's other X work does not wait for it. Keys go to the focused
// window, as a user's keyboard does; the text keeps to lower-case letters and spaces, which need
// no modifier.
class Typist {
 public:
  Typist(std::string text, milliseconds interval) : text_(std::move(text)), interval_(interval) {
    display_ = XOpenDisplay(nullptr);
    if (display_ == nullptr) throw std::runtime_error("typing: cannot open the X display");
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display_, &event, &error, &major, &minor)) {
      XCloseDisplay(display_);
      throw std::runtime_error("the X server has no XTEST extension");
    }
    thread_ = std::thread([this] { Type(); });
  }
  ~Typist() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }
  Typist(const Typist&) = delete;
  Typist& operator=(const Typist&) = delete;

  int Keys() const { return keys_; }

 private:
  void Press(KeySym symbol) {
    KeyCode code = XKeysymToKeycode(display_, symbol);
    if (code == 0) return;
    XTestFakeKeyEvent(display_, code, True, CurrentTime);
    XTestFakeKeyEvent(display_, code, False, CurrentTime);
    XFlush(display_);
    ++keys_;
  }

  void Type() {
    Clock::time_point next = Clock::now();
    for (std::size_t i = 0; !stop_; i = (i + 1) % (text_.size() + 1)) {
      Press(i == text_.size() ? XK_Return
            : text_[i] == ' ' ? XK_space
                              : XStringToKeysym(std::string(1, text_[i]).c_str()));
      next += interval_;
      std::this_thread::sleep_until(next);
    }
  }

  std::string text_;
  milliseconds interval_;
  Display* display_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::atomic<int> keys_{0};
};

}  // namespace bench
