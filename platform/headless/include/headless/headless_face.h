// The headless face: a virtual clock that tests advance, message boxes and popup menus that
// tests answer, web views whose address tests set, and a journal of what the program did.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/faces.h"
#include "runtime/runtime.h"

namespace headless {

struct MessageBoxRecord {
  std::string caption;
  std::string text;
};

// What a headless window looks like from outside.
struct WindowState {
  bool shown = false;
  bool topmost = false;
  bool activatedOnShow = true;  // false when it was shown without taking the focus
  bool closeButton = true;
  int restores = 0;
  int presents = 0;
};

class HeadlessWebView;

// Another running copy of the program, as the window-system search would find it.
struct PeerCopy {
  std::string className;
  std::string title;
  std::int32_t appWindow = 0;
  std::int32_t mainWindow = 0;  // 0: GetWindow finds nothing
  int restores = 0;
  int foregrounds = 0;
};

class HeadlessFace : public runtime::Clock,
                     public runtime::WindowSystem,
                     public runtime::RunningCopies,
                     public runtime::DesktopServices,
                     public runtime::EventLoop {
 public:
  HeadlessFace();
  ~HeadlessFace() override;

  // --- set-up by the test
  void SetScreen(int widthPixels, int heightPixels, float twipsPerPixel = 15.0f);
  void SetScreenMetrics(runtime::ScreenMetrics metrics) { screen_ = metrics; }
  void SetAppPath(std::string path) { appPath_ = std::move(path); }
  void SetPrevInstance(bool value) { prevInstance_ = value; }
  // Another copy of the program that FindWindow can find.
  PeerCopy& AddPeer(std::string className, std::string title, bool hasMainWindow = true);
  // The next call of the named platform operation ("Show:rooms", "Navigate:chat") raises a
  // run-time error.
  void FailNext(const std::string& operation) { failures_.push_back(operation); }

  // The desktop's default web browser as an argument vector; nullopt: the desktop names none.
  std::optional<std::vector<std::string>> defaultBrowser;
  // Programs started with their argument, as "path|argument"; paths listed in `missingPrograms`
  // cannot be started.
  std::vector<std::string> started;
  std::vector<std::string> missingPrograms;
  // The desktop's program for each scheme other than the web's, as "mailto" -> program.
  std::map<std::string, std::string> schemeHandlers;
  // Addresses opened outside the program, as "program|address"; they also count as started.
  std::vector<std::string> opened;
  // How often the Internet settings were opened; `internetSettingsWork` false: there are none.
  int internetSettingsOpened = 0;
  bool internetSettingsWork = true;

  // The face as the runtime holds it.
  runtime::Faces Faces() { return runtime::FacesOf(*this); }

  // --- the clock
  // Moves the clock forward, running every timer tick that falls due on the way, in due order.
  void Advance(runtime::Millis span);
  // Moves the clock forward without running anything, as a handler that holds the thread does.
  void Stall(runtime::Millis span) { now_ += span; }
  std::chrono::milliseconds Elapsed() const;

  // --- message boxes
  // Runs while a box is open; when it returns the user has pressed OK. The default presses OK at
  // once. A test may advance the clock from here to let timers tick under the box.
  std::function<void(const MessageBoxRecord&)> onMessageBox;
  const std::vector<MessageBoxRecord>& MessageBoxes() const { return boxes_; }
  int OpenMessageBoxes() const;
  // The open boxes that a window's handlers opened.
  int OpenMessageBoxes(const runtime::Form& owner) const;
  // Closes the open boxes that belong to a window being unloaded.
  void CloseBoxesOf(const runtime::Form& form);

  // --- popup menus: picks the item to choose (by name), or "" to dismiss.
  std::function<std::string(runtime::Form&, runtime::MenuItem&)> onPopupMenu;
  // The captions and states of the items of the last popup, as "VelvetDen", "-", "(Dual Login)"
  // for a greyed item.
  const std::vector<std::string>& LastPopup() const { return lastPopup_; }
  int Popups() const { return popups_; }

  // --- what happened
  // One line per platform event, in order: "navigate browser#1.chat about:blank",
  // "show browser#1", "msgbox <caption>|<text>", "title <text>", "end".
  const std::vector<std::string>& Journal() const { return journal_; }
  void ClearJournal() { journal_.clear(); }
  bool EndCalled() const { return ended_; }
  WindowState& Window(const runtime::Form& form);
  // The web view of a control; the test sets what it reports.
  HeadlessWebView& View(runtime::Form& form, const std::string& control);
  // A stable label for a loaded window: "browser#1" for the first loaded instance, and so on.
  std::string Label(const runtime::Form& form) const;
  void Log(std::string line) { journal_.push_back(std::move(line)); }
  // A web view reports a new address: the timers that read it wake.
  void AddressChanged(runtime::WebBrowser& control) {
    if (runtime_ != nullptr) {
      runtime_->ExternalChange(static_cast<const runtime::Control*>(&control),
                               runtime::Property::Location);
    }
  }
  bool TakeFailure(const std::string& operation);

  // --- runtime::Clock: the time stands still until the test advances it.
  runtime::TimePoint Now() override { return now_; }
  void WakeAt(std::optional<runtime::TimePoint>) override {}
  // --- runtime::WindowSystem
  std::unique_ptr<runtime::WindowPeer> CreateWindow(runtime::Form& form) override;
  void MessageBox(const std::string& caption, const std::string& text) override;
  runtime::MenuItem* PopupMenu(runtime::Form& form, runtime::MenuItem& menu) override;
  runtime::ScreenMetrics Screen() override { return screen_; }
  // --- runtime::RunningCopies: the copies that AddPeer made up.
  bool Start(const std::string& appWindowClass, const std::string& title) override;
  void TitleChanged(const std::string& title) override;
  std::int32_t FindWindow(const std::string& className, const std::string& title) override;
  std::int32_t MainWindowOf(std::int32_t appWindow) override;
  bool Restore(std::int32_t hWnd) override;
  bool Foreground(std::int32_t hWnd) override;
  // --- runtime::DesktopServices
  std::string AppPath() override { return appPath_; }
  std::optional<std::vector<std::string>> DefaultWebBrowser() override { return defaultBrowser; }
  bool StartProgram(const std::string& path, const std::string& argument) override;
  runtime::OpenResult OpenInBrowser(const std::string& uri) override;
  runtime::OpenResult OpenWithSchemeHandler(const std::string& uri) override;
  // The headless desktop names no program for folders.
  runtime::OpenResult OpenFolder(const std::string& path) override;
  bool OpenInternetSettings() override;
  // --- runtime::EventLoop: the test is the loop.
  void Attach(runtime::Runtime& runtime) override { runtime_ = &runtime; }
  void Run() override {}
  [[noreturn]] void End() override;

 private:
  // Starts `program` with the address as StartProgram does, and records it as opened.
  runtime::OpenResult OpenWith(const std::string& program, const std::string& uri);

  runtime::Runtime* runtime_ = nullptr;
  runtime::TimePoint start_;
  runtime::TimePoint now_;
  runtime::ScreenMetrics screen_;
  std::string appPath_ = "/opt/velvetden";
  bool prevInstance_ = false;
  bool ended_ = false;
  struct OpenBox {
    const runtime::Form* owner;
    bool open;
  };
  std::vector<OpenBox> openBoxes_;
  int popups_ = 0;
  std::vector<MessageBoxRecord> boxes_;
  std::vector<std::string> lastPopup_;
  std::vector<std::string> journal_;
  std::vector<std::string> failures_;
  std::vector<std::unique_ptr<PeerCopy>> peers_;
  std::map<const runtime::Form*, WindowState> windows_;
  std::map<const runtime::Form*, int> labels_;
  std::map<std::string, int> labelCounts_;
};

class HeadlessWebView : public runtime::WebViewPeer {
 public:
  HeadlessWebView(HeadlessFace& face, runtime::WebBrowser& control, std::string owner);
  void Changed(runtime::Property) override {}
  void Navigate(const std::string& address) override;
  void ShowOwnPage(runtime::OwnPage page, const std::string& tryAgain) override;
  const std::string& LocationURL() override;

  // What the view reports from now on.
  void SetLocation(std::string address);
  // Makes the view report its last requested address, as a finished load would.
  void Complete();
  const std::vector<std::string>& Requests() const { return requests_; }
  // The client's own pages shown, with the address of each one's link; the view goes on
  // reporting the address it showed before.
  struct OwnPageShown {
    runtime::OwnPage page;
    std::string tryAgain;
  };
  const std::vector<OwnPageShown>& OwnPages() const { return ownPages_; }

 private:
  HeadlessFace& face_;
  runtime::WebBrowser& control_;
  std::string owner_;
  std::string location_ = "about:blank";  // a view that has loaded nothing shows a blank page
  std::vector<std::string> requests_;
  std::vector<OwnPageShown> ownPages_;
};

}  // namespace headless
