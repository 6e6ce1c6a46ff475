// The desktop face: every loaded form as a GTK window, its controls as widgets, web views on
// WebKitGTK, and the runtime's timers on the GLib main loop.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/faces.h"

struct _GtkWidget;

namespace runtime {
class Control;
}

namespace desktop {

class DesktopFace final : public runtime::Clock,
                          public runtime::WindowSystem,
                          public runtime::RunningCopies,
                          public runtime::DesktopServices,
                          public runtime::EventLoop {
 public:
  struct Options {
    // Scheme and host of the chat site, without a trailing slash: the one origin whose pages may
    // show desktop notifications. Empty: no page may.
    std::string siteBase;
  };

  // Opens the X display; throws std::runtime_error when there is none.
  DesktopFace();
  explicit DesktopFace(Options options);
  ~DesktopFace() override;
  DesktopFace(const DesktopFace&) = delete;
  DesktopFace& operator=(const DesktopFace&) = delete;

  // The face as the runtime holds it.
  runtime::Faces Faces() { return runtime::FacesOf(*this); }

  // --- runtime::Clock
  runtime::TimePoint Now() override;
  void WakeAt(std::optional<runtime::TimePoint> due) override;
  // --- runtime::WindowSystem
  std::unique_ptr<runtime::WindowPeer> CreateWindow(runtime::Form& form) override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  runtime::MenuItem* PopupMenu(runtime::Form& form, runtime::MenuItem& menu) override;
  runtime::ScreenMetrics Screen() override;
  // --- runtime::RunningCopies: the per-user registry of running copies
  bool Start(const std::string& appWindowClass, const std::string& title) override;
  void TitleChanged(const std::string& title) override;
  std::int32_t FindWindow(const std::string& className, const std::string& title) override;
  std::int32_t MainWindowOf(std::int32_t appWindow) override;
  bool Restore(std::int32_t hWnd) override;
  bool Foreground(std::int32_t hWnd) override;
  // --- runtime::DesktopServices
  std::string AppPath() override;
  std::optional<std::vector<std::string>> DefaultWebBrowser() override;
  bool StartProgram(const std::string& path, const std::string& argument) override;
  runtime::OpenResult OpenInBrowser(const std::string& uri) override;
  runtime::OpenResult OpenWithSchemeHandler(const std::string& uri) override;
  bool OpenInternetSettings() override;
  // --- runtime::EventLoop
  void Attach(runtime::Runtime& runtime) override;
  void Run() override;
  [[noreturn]] void End() override;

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
