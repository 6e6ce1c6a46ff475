// The headless face's windows, web views, clock, boxes, menus and the test's hands.
#include "headless/headless_face.h"

#include <algorithm>
#include <stdexcept>

namespace headless {

namespace {

// A window without widgets: each call updates the face's WindowState for the form and logs a line
// for the tests. Its destruction closes the form's open message boxes.
class HeadlessWindow : public runtime::WindowPeer {
 public:
  HeadlessWindow(HeadlessFace& face, runtime::Form& form) : face_(face), form_(form) {}
  ~HeadlessWindow() override {
    face_.CloseBoxesOf(form_);
    face_.Log("unload " + face_.Label(form_));
  }

  void Show() override {
    // A test can queue "Show:" plus the class name. That entry is used up once, and the showing
    // then fails with runtime error 7 before any state changes.
    if (face_.TakeFailure("Show:" + form_.ClassName())) {
      throw runtime::RuntimeError(7, "Out of memory");
    }
    WindowState& state = face_.Window(form_);
    // Only the first showing decides activatedOnShow: Show sets it true, and SetTopmost with
    // showWithoutActivating sets it false.
    if (!state.shown) state.activatedOnShow = true;
    state.shown = true;
    face_.Log("show " + face_.Label(form_));
  }
  void Hide() override {
    face_.Window(form_).shown = false;
    face_.Log("hide " + face_.Label(form_));
  }
  void CaptionChanged() override {
    face_.Log("caption " + face_.Label(form_) + " " + form_.Caption());
  }
  void SystemMenuChanged() override {
    face_.Window(form_).closeButton = form_.SysMenu().HasClose();
    face_.Log("sysmenu " + face_.Label(form_));
  }
  void SetTopmost(bool topmost, bool showWithoutActivating) override {
    WindowState& state = face_.Window(form_);
    state.topmost = topmost;
    if (showWithoutActivating) {
      if (!state.shown) state.activatedOnShow = false;
      state.shown = true;
    }
    face_.Log(std::string(topmost ? "topmost " : "not-topmost ") + face_.Label(form_));
  }
  // Restores and presents are only counted, not logged.
  void Restore() override { ++face_.Window(form_).restores; }
  void Present() override { ++face_.Window(form_).presents; }

 private:
  HeadlessFace& face_;
  runtime::Form& form_;
};

// Records colour writes, so that tests see every write in order.
class HeadlessControl : public runtime::ControlPeer {
 public:
  HeadlessControl(HeadlessFace& face, runtime::Control& control, std::string owner)
      : face_(face), control_(control), owner_(std::move(owner)) {}
  // Only ForeColor changes are logged; other properties go unrecorded.
  void Changed(runtime::Property what) override {
    if (what == runtime::Property::ForeColor) {
      face_.Log("color " + owner_ + "." + control_.Name() + " " +
                std::to_string(control_.ForeColor()));
    }
  }

 private:
  HeadlessFace& face_;
  runtime::Control& control_;
  std::string owner_;
};

}  // namespace

// Elapsed counts from start_, so time is measured from the face's creation.
HeadlessFace::HeadlessFace() : start_(runtime::TimePoint{} + std::chrono::hours(1)), now_(start_) {}

HeadlessFace::~HeadlessFace() = default;

// For example, 800 × 600 pixels at 15 twips per pixel gives 12000 × 9000 twips.
void HeadlessFace::SetScreen(int widthPixels, int heightPixels, float twipsPerPixel) {
  screen_ = {static_cast<float>(widthPixels) * twipsPerPixel,
             static_cast<float>(heightPixels) * twipsPerPixel, twipsPerPixel, twipsPerPixel};
}

// Handles go up in twos from 0x7000: the third peer gets app window 0x7004 and main window 0x7005,
// or 0 without one. Each peer lives on the heap, so the returned reference survives later
// additions.
PeerCopy& HeadlessFace::AddPeer(std::string className, std::string title, bool hasMainWindow) {
  auto peer = std::make_unique<PeerCopy>();
  peer->className = std::move(className);
  peer->title = std::move(title);
  auto handle = static_cast<std::int32_t>(0x7000 + 2 * peers_.size());
  peer->appWindow = handle;
  peer->mainWindow = hasMainWindow ? handle + 1 : 0;
  peers_.push_back(std::move(peer));
  return *peers_.back();
}

// Only the first matching entry is removed: a failure queued twice makes two calls fail.
bool HeadlessFace::TakeFailure(const std::string& operation) {
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (*it == operation) {
      failures_.erase(it);
      return true;
    }
  }
  return false;
}

// Fake time moves from wake to wake up to the target, running the due ticks at each. A wake
// already due runs without moving the clock. For example, from 0 with a span of 1000 and wakes at
// 300 and 800, ticks run at 300 and 800, then the clock rests at 1000. End stops the loop.
void HeadlessFace::Advance(runtime::Millis span) {
  runtime::TimePoint target = now_ + span;
  while (runtime_ != nullptr && !ended_) {
    auto wake = runtime_->NextWake();
    if (!wake || *wake > target) break;
    if (*wake > now_) now_ = *wake;
    runtime_->RunDueTicks();
  }
  if (target > now_) now_ = target;
}

std::chrono::milliseconds HeadlessFace::Elapsed() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(now_ - start_);
}

// A form not seen before gets a default WindowState here.
WindowState& HeadlessFace::Window(const runtime::Form& form) {
  return windows_[&form];
}

// n counts the loads of that class, so a second Form1 is Form1#2. An unknown form is labelled
// "#?".
std::string HeadlessFace::Label(const runtime::Form& form) const {
  auto it = labels_.find(&form);
  if (it == labels_.end()) return form.ClassName() + "#?";
  return form.ClassName() + "#" + std::to_string(it->second);
}

// Throws logic_error when the control's peer is not a HeadlessWebView.
HeadlessWebView& HeadlessFace::View(runtime::Form& form, const std::string& control) {
  auto* view = dynamic_cast<HeadlessWebView*>(form.Get<runtime::WebBrowser>(control).Peer());
  if (view == nullptr) throw std::logic_error(control + " has no web view");
  return *view;
}

// Numbers the load, resets the window's state and gives every control its peer before the window
// exists.
std::unique_ptr<runtime::WindowPeer> HeadlessFace::CreateWindow(runtime::Form& form) {
  labels_[&form] = ++labelCounts_[form.ClassName()];
  windows_[&form] = WindowState{};
  std::string label = Label(form);
  Log("load " + label);
  for (const auto& control : form.Controls()) {
    if (auto* web = dynamic_cast<runtime::WebBrowser*>(control.get())) {
      web->AttachPeer(std::make_unique<HeadlessWebView>(*this, *web, label));
    } else {
      control->AttachPeer(std::make_unique<HeadlessControl>(*this, *control, label));
    }
  }
  return std::make_unique<HeadlessWindow>(*this, form);
}

// While onMessageBox runs, the box counts as open. Closing pops it when this returns or the
// callback throws. CloseBoxesOf only marks it closed, so the entry stays until then.
void HeadlessFace::MessageBox(const std::string& caption, const std::string& text) {
  MessageBoxRecord record{caption, text};
  boxes_.push_back(record);
  Log("msgbox " + caption + "|" + text);
  openBoxes_.push_back({runtime_ != nullptr ? runtime_->HandlerOwner() : nullptr, true});
  struct Closing {
    std::vector<OpenBox>& boxes;
    ~Closing() { boxes.pop_back(); }
  } closing{openBoxes_};
  if (onMessageBox) onMessageBox(record);
}

int HeadlessFace::OpenMessageBoxes() const {
  return static_cast<int>(std::count_if(openBoxes_.begin(), openBoxes_.end(),
                                        [](const OpenBox& box) { return box.open; }));
}

int HeadlessFace::OpenMessageBoxes(const runtime::Form& owner) const {
  return static_cast<int>(
      std::count_if(openBoxes_.begin(), openBoxes_.end(),
                    [&](const OpenBox& box) { return box.open && box.owner == &owner; }));
}

void HeadlessFace::CloseBoxesOf(const runtime::Form& form) {
  for (OpenBox& box : openBoxes_) {
    if (box.open && box.owner == &form) {
      box.open = false;
      Log("msgbox closed " + Label(form));
    }
  }
}

// lastPopup_ lists the visible items, with enabled items and separators as they are and disabled
// ones in parentheses, such as "(Copy)". The choice is matched by name against every item, hidden
// or disabled included. No callback or an unknown name gives nullptr.
runtime::MenuItem* HeadlessFace::PopupMenu(runtime::Form& form, runtime::MenuItem& menu) {
  ++popups_;
  lastPopup_.clear();
  for (runtime::MenuItem* item : menu.Items()) {
    if (!item->Visible()) continue;
    lastPopup_.push_back(item->Enabled() || item->IsSeparator() ? item->Caption()
                                                                : "(" + item->Caption() + ")");
  }
  Log("popup " + Label(form) + " " + menu.Name());
  if (!onPopupMenu) return nullptr;
  std::string choice = onPopupMenu(form, menu);
  for (runtime::MenuItem* item : menu.Items()) {
    if (item->Name() == choice) return item;
  }
  return nullptr;
}

bool HeadlessFace::Start(const std::string& /*appWindowClass*/, const std::string& title) {
  TitleChanged(title);
  return prevInstance_;
}

void HeadlessFace::TitleChanged(const std::string& title) {
  Log("title " + title);
}

// Returns the first peer matching both class and title, or 0.
std::int32_t HeadlessFace::FindWindow(const std::string& className, const std::string& title) {
  Log("find " + className + "|" + title);
  for (const auto& peer : peers_) {
    if (peer->className == className && peer->title == title) return peer->appWindow;
  }
  return 0;
}

std::int32_t HeadlessFace::MainWindowOf(std::int32_t appWindow) {
  for (const auto& peer : peers_) {
    if (peer->appWindow == appWindow) return peer->mainWindow;
  }
  return 0;
}

// Peers are found by main-window handle, as MainWindowOf gives it.
bool HeadlessFace::Restore(std::int32_t hWnd) {
  for (const auto& peer : peers_) {
    if (peer->mainWindow == hWnd) {
      ++peer->restores;
      Log("restore " + peer->title);
      return true;
    }
  }
  return false;
}

bool HeadlessFace::Foreground(std::int32_t hWnd) {
  for (const auto& peer : peers_) {
    if (peer->mainWindow == hWnd) {
      ++peer->foregrounds;
      Log("foreground " + peer->title);
      return true;
    }
  }
  return false;
}

// A path listed in missingPrograms fails and leaves no record.
bool HeadlessFace::StartProgram(const std::string& path, const std::string& argument) {
  for (const std::string& missing : missingPrograms) {
    if (missing == path) return false;
  }
  started.push_back(path + "|" + argument);
  Log("start " + path + "|" + argument);
  return true;
}

runtime::OpenResult HeadlessFace::OpenWith(const std::string& program, const std::string& uri) {
  if (!StartProgram(program, uri)) return runtime::OpenResult::NotStarted;
  opened.push_back(program + "|" + uri);
  return runtime::OpenResult::Opened;
}

// Only the first program in the defaultBrowser list is used; an absent or empty list means no
// handler.
runtime::OpenResult HeadlessFace::OpenInBrowser(const std::string& uri) {
  if (!defaultBrowser || defaultBrowser->empty()) return runtime::OpenResult::NoHandler;
  return OpenWith(defaultBrowser->front(), uri);
}

// The scheme is the text before the first colon: "mailto:x" looks up "mailto". A URI with no colon
// has no handler.
runtime::OpenResult HeadlessFace::OpenWithSchemeHandler(const std::string& uri) {
  const auto handler = schemeHandlers.find(uri.substr(0, uri.find(':')));
  if (uri.find(':') == std::string::npos || handler == schemeHandlers.end()) {
    return runtime::OpenResult::NoHandler;
  }
  return OpenWith(handler->second, uri);
}

runtime::OpenResult HeadlessFace::OpenFolder(const std::string& path) {
  Log("folder " + path);
  return runtime::OpenResult::NoHandler;
}

bool HeadlessFace::OpenInternetSettings() {
  Log("settings");
  if (!internetSettingsWork) return false;
  ++internetSettingsOpened;
  return true;
}

// ended_ stops Advance from running more ticks before EndProgram unwinds.
void HeadlessFace::End() {
  ended_ = true;
  Log("end");
  throw runtime::EndProgram{};
}

HeadlessWebView::HeadlessWebView(HeadlessFace& face, runtime::WebBrowser& control,
                                 std::string owner)
    : face_(face), control_(control), owner_(std::move(owner)) {}

// When a queued "Navigate:" failure is taken, the request is neither recorded nor logged.
// Otherwise the location stays as it was until Complete.
void HeadlessWebView::Navigate(const std::string& address) {
  if (face_.TakeFailure("Navigate:" + control_.Name())) {
    throw runtime::RuntimeError(-2147467259, "Method 'Navigate' of object 'IWebBrowser2' failed");
  }
  requests_.push_back(address);
  face_.Log("navigate " + owner_ + "." + control_.Name() + " " + address);
}

void HeadlessWebView::ShowOwnPage(runtime::OwnPage page, const std::string& tryAgain) {
  ownPages_.push_back({page, tryAgain});
  face_.Log("own page " + owner_ + "." + control_.Name() + " (try again: " + tryAgain + ")");
}

const std::string& HeadlessWebView::LocationURL() {
  return location_;
}

// The face hears only of a real change; setting the same address twice notifies once.
void HeadlessWebView::SetLocation(std::string address) {
  if (address == location_) return;
  location_ = std::move(address);
  face_.AddressChanged(control_);
}

// Completes the latest request. With none requested, the location stays as it is.
void HeadlessWebView::Complete() {
  if (!requests_.empty()) SetLocation(requests_.back());
}

}  // namespace headless
