// The programs compared: how each starts, opens the room and opens a second window.
#pragma once

#include <signal.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "child.h"
#include "input.h"
#include "proc.h"
#include "site.h"
#include "x_watch.h"

namespace bench {

struct Context {
  X& x;
  const Site* site;  // the one serving now
  std::string folder;
};

class Subject {
 public:
  explicit Subject(Context& context) : c_(context) {}
  virtual ~Subject() = default;
  virtual const char* Name() const = 0;
  // Starts the program and waits for its first window.
  X::Start Start() {
    int before = c_.site->Count(kRoomRequest);
    X::Start start = c_.x.StartWatched(Command(), Errors(), seconds(30));
    roots_ = {start.pid};
    if (start.drawnMs < 0) throw std::runtime_error(std::string(Name()) + ": no window shown");
    OpenRoom(before);
    return start;
  }
  // A second window, on the room too.
  virtual void SecondWindow() = 0;
  const std::vector<pid_t>& Roots() const { return roots_; }
  // Gives the room page of the first window the keyboard focus, as a user's click into it would.
  void FocusPage() {
    X::Window largest;
    for (const X::Window& w : c_.x.WindowsOf(roots_.front())) {
      if (w.width * w.height > largest.width * largest.height) largest = w;
    }
    if (largest.id == 0) throw std::runtime_error(std::string(Name()) + ": no window to type into");
    Xdotool({"windowactivate", "--sync", std::to_string(largest.id)});
    auto [x, y] = PagePoint(largest);
    Click(x, y, 1);
    // Out of the way of the page: no hover effects during the span.
    Xdotool({"mousemove", "--sync", "2", "2"});
  }
  void Stop() {
    std::vector<pid_t> all = Tree(roots_);
    for (pid_t root : roots_) kill(root, SIGTERM);
    WaitFor(
        [&] {
          for (pid_t root : roots_) waitpid(root, nullptr, WNOHANG);
          return std::none_of(all.begin(), all.end(), Alive);
        },
        seconds(10));
    for (pid_t pid : all) {
      if (Alive(pid)) kill(pid, SIGKILL);
    }
    for (pid_t root : roots_) waitpid(root, nullptr, 0);
    roots_.clear();
  }

 protected:
  virtual std::vector<std::string> Command() const = 0;
  // A point inside the room page, away from its links: the middle of the message list.
  virtual std::pair<int, int> PagePoint(const X::Window& w) const {
    return {w.x + w.width / 2, w.y + w.height / 2};
  }
  virtual void OpenRoom(int before) = 0;
  std::string Errors() const { return c_.folder + "/" + Name() + ".log"; }
  void NeedRoom(int before, const char* what) {
    if (!c_.site->WaitForMore(kRoomRequest, before, seconds(20))) {
      throw std::runtime_error(std::string(Name()) + ": " + what + " did not load the room");
    }
  }

  Context& c_;
  std::vector<pid_t> roots_;
};

class Client : public Subject {
 public:
  using Subject::Subject;
  const char* Name() const override { return "client"; }

  void SecondWindow() override {
    pid_t pid = roots_.front();
    std::vector<X::Window> mains = c_.x.WindowsOf(pid, kChatWidth, kChatHeight);
    if (mains.size() != 1) throw std::runtime_error("client: not one chat window");
    X::Window main = mains.front();
    int before = c_.site->Count(kRoomRequest);
    Clock::time_point clicked = Clock::now();
    // "Clone", in the side panel's "Menu" frame.
    Click(main.x + 984, main.y + 52, 1);
    X::Window clone;
    if (!WaitFor(
            [&] {
              for (const X::Window& w : c_.x.WindowsOf(pid, kChatWidth, kChatHeight)) {
                if (w.id != main.id) clone = w;
              }
              return clone.id != 0;
            },
            seconds(10))) {
      throw std::runtime_error("client: Clone opened no second chat window");
    }
    Sleep(milliseconds(800));
    // Its splash panel's popup menu: VelvetDen, Dual Login, Gameroom, Westside Chat, ...
    Xdotool({"windowactivate", "--sync", std::to_string(clone.id)});
    Click(clone.x + 300, clone.y + 420, 3);
    Sleep(milliseconds(400));
    Xdotool({"key", "--delay", "80", "Down", "Down", "Down", "Down", "Return"});
    NeedRoom(before, "the second window");
    // The room picker that the second window's loading sequence brings up goes again six
    // seconds after the click.
    std::this_thread::sleep_until(clicked + seconds(7));
    if (!c_.x.WindowsOf(pid, kPickerWidth, kPickerHeight).empty()) {
      throw std::runtime_error("client: the room picker stays up");
    }
    SayOtherWindows();
  }

 protected:
  static constexpr int kChatWidth = 1073, kChatHeight = 601;
  static constexpr int kPickerWidth = 177, kPickerHeight = 114;
  // The picker's list lies below a 21-pixel edit field and ends at pixel 92.
  static constexpr int kListBottom = 92;

  std::vector<std::string> Command() const override { return {VELVETDEN_EXE}; }
  // The side panel takes the right of the chat window.
  std::pair<int, int> PagePoint(const X::Window& w) const override {
    return {w.x + 400, w.y + w.height / 2};
  }

  void OpenRoom(int before) override {
    pid_t pid = roots_.front();
    X::Window picker;
    if (!WaitFor(
            [&] {
              auto found = c_.x.WindowsOf(pid, kPickerWidth, kPickerHeight);
              if (!found.empty()) picker = found.front();
              return picker.id != 0;
            },
            seconds(20))) {
      throw std::runtime_error("client: no room picker");
    }
    Sleep(milliseconds(300));
    // "Westside Chat" is the list's last entry: scroll to the end, then click it.
    Xdotool({"mousemove", "--sync", std::to_string(picker.x + 60), std::to_string(picker.y + 60)});
    for (int i = 0; i < 4; ++i) Xdotool({"click", "5"});
    Sleep(milliseconds(300));
    Click(picker.x + 60, picker.y + kListBottom - 10, 1);
    NeedRoom(before, "the room picker");
    if (!WaitFor([&] { return c_.x.WindowsOf(pid, kPickerWidth, kPickerHeight).empty(); },
                 seconds(5))) {
      throw std::runtime_error("client: the room picker stays up");
    }
    // Out of the way of the page: no hover effects during the span.
    Xdotool({"mousemove", "--sync", "2", "2"});
    SayOtherWindows();
  }

  // Windows of the program besides its chat windows (a message box) would change what is
  // measured: they are named in the log.
  void SayOtherWindows() {
    for (const X::Window& w : c_.x.WindowsOf(roots_.front())) {
      if (w.width != kChatWidth || w.height != kChatHeight) {
        Say("  client: a window of %dx%d is up besides the chat windows", w.width, w.height);
      }
    }
  }
};

class Surf : public Subject {
 public:
  using Subject::Subject;
  const char* Name() const override { return "surf"; }
  void SecondWindow() override {
    int before = c_.site->Count(kRoomRequest);
    roots_.push_back(Spawn(Command(), Errors()));
    NeedRoom(before, "the second surf");
  }

 protected:
  std::vector<std::string> Command() const override { return {"surf", RoomAddress()}; }
  void OpenRoom(int before) override { NeedRoom(before, "surf"); }
};

class Viewer : public Subject {
 public:
  using Subject::Subject;
  const char* Name() const override { return "viewer"; }
  void SecondWindow() override {
    int before = c_.site->Count(kRoomRequest);
    kill(roots_.front(), SIGUSR2);
    NeedRoom(before, "the viewer's second window");
  }

 protected:
  std::vector<std::string> Command() const override { return {MINIMAL_VIEWER, RoomAddress()}; }
  void OpenRoom(int before) override { NeedRoom(before, "the viewer"); }
};

// The client as it is where no dictionary is installed: it checks no spelling. It sees an empty
// dictionary folder of its own (a private mount), so that the active chat can be measured with
// and without spelling on the same machine.
class ClientWithoutSpelling : public Client {
 public:
  using Client::Client;
  const char* Name() const override { return "client without spelling"; }

 protected:
  std::vector<std::string> Command() const override {
    return {"unshare",
            "--mount",
            "sh",
            "-c",
            "mount -t tmpfs none /usr/share/hunspell && exec \"$0\"",
            VELVETDEN_EXE};
  }
};

// The viewer with only what the client's turning title requires of any program: the limit the
// marquee sets.
class Marquee : public Viewer {
 public:
  using Viewer::Viewer;
  const char* Name() const override { return "marquee"; }

 protected:
  std::vector<std::string> Command() const override {
    return {MINIMAL_VIEWER, "--marquee", RoomAddress()};
  }
};

}  // namespace bench
