// The desktop face: every loaded form as a GTK window, its controls as widgets, web views on
// WebKitGTK, and the runtime's timers on the GLib main loop.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "runtime/face.h"

struct _GtkWidget;

namespace runtime {
class Control;
}

namespace desktop {

class DesktopFace final : public runtime::Face {
 public:
  // The least time between two timer wake-ups. Ticks of shorter timers are gathered into wake-ups
  // this far apart (they run late, never early); timers of this interval or more keep their
  // period. A web view's address change waives it once, so that the timers due then run at once.
  static constexpr std::chrono::milliseconds kTimerSpacing{50};

  // Opens the X display; throws std::runtime_error when there is none. timerSpacing 0: every
  // due time wakes the program.
  explicit DesktopFace(std::chrono::milliseconds timerSpacing = kTimerSpacing);
  ~DesktopFace() override;
  DesktopFace(const DesktopFace&) = delete;
  DesktopFace& operator=(const DesktopFace&) = delete;

  // --- runtime::Face
  void Attach(runtime::Runtime& runtime) override;
  runtime::TimePoint Now() override;
  void NextDueChanged(std::optional<runtime::TimePoint> due) override;
  std::unique_ptr<runtime::WindowPeer> CreateWindow(runtime::Form& form) override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  runtime::MenuItem* PopupMenu(runtime::Form& form, runtime::MenuItem& menu) override;
  runtime::ScreenMetrics Screen() override;
  std::string AppPath() override;
  bool PrevInstance() override;
  void AppTitleChanged(const std::string& title) override;
  std::int32_t FindWindow(const std::string& className, const std::string& title) override;
  std::int32_t MainWindowOf(std::int32_t appWindow) override;
  bool RestoreRemote(std::int32_t hWnd) override;
  bool ForegroundRemote(std::int32_t hWnd) override;
  std::optional<std::string> ClassesRootDefault(const std::string& subKey) override;
  bool StartProgram(const std::string& path, const std::string& argument) override;
  bool Shell(const std::string& commandLine, int windowStyle) override;
  [[noreturn]] void End() override;
  void Run() override;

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

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace desktop
