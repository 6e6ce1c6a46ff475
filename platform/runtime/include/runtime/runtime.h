// The form runtime: application and screen objects, default instances, the timer scheduler, the
// dispatcher that runs every handler, message boxes and the end of the program.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeindex>
#include <vector>

#include "runtime/faces.h"
#include "runtime/form.h"

namespace runtime {

// A failing platform operation. Unless a handler resumes with its next statement, the runtime
// shows the error's message and ends the program.
class RuntimeError : public std::runtime_error {
 public:
  RuntimeError(int number, const std::string& description);
  int Number() const { return number_; }
  // The text of the runtime's error box: "Run-time error '5':\n\nInvalid procedure call ..."
  std::string Message() const;

 private:
  int number_;
};

// Thrown through the handlers by the headless face's End, so that a test regains control.
struct EndProgram {};

class Runtime;

class AppObject {
 public:
  explicit AppObject(Runtime& runtime) : runtime_(runtime) {}
  const std::string& Title() const;
  void Title(const std::string& value);
  std::string Path() const;
  bool PrevInstance() const { return prevInstance_; }

 private:
  friend class Runtime;
  Runtime& runtime_;
  std::string title_;
  bool prevInstance_ = false;
};

class ScreenObject {
 public:
  explicit ScreenObject(Runtime& runtime) : runtime_(runtime) {}
  float Width() const;  // twips
  float Height() const;
  float TwipsPerPixelX() const;
  float TwipsPerPixelY() const;

 private:
  Runtime& runtime_;
};

// What the entry point hands to the start routine.
struct Project {
  std::string title;                       // the application title
  std::function<Form&(Runtime&)> startup;  // the startup form's default instance
};

class Scheduler;

// The class of the application window that every running copy publishes.
inline constexpr const char* kAppWindowClass = "ThunderRT6Main";

class Runtime {
 public:
  Runtime(const Faces& faces, std::string title);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  // The runtime of this process; the platform's global functions act on it.
  static Runtime& Current();

  // The face this runtime runs on; the platform's emulated calls reach the desktop through it.
  const Faces& faces() const { return faces_; }
  AppObject& App() { return app_; }
  ScreenObject& Screen() { return screen_; }

  // The default instance of a form class: created on first use, not loaded.
  template <class F, class... Args>
  F& Default(Args&&... args);
  // A further instance of a form class, owned by the runtime until it is unloaded.
  template <class F, class... Args>
  F& New(Args&&... args);
  // Loaded instances of a class, in the order they were loaded.
  std::vector<Form*> Loaded(const std::string& className) const;
  std::vector<Form*> LoadedForms() const { return loaded_; }
  Form* FormByHandle(std::int32_t hWnd) const;

  // The modal message box with one OK button; its caption is App.Title as it stands now.
  void MsgBox(const std::string& prompt);
  [[noreturn]] void End();
  // Starts a program by command line; returns its task number. Raises "File not found" (53)
  // when nothing could be started.
  double Shell(const std::string& commandLine, int windowStyle);

  // Runs a handler: a run-time error it raises shows the runtime's message and ends the program;
  // objects unloaded meanwhile are freed once the outermost handler has returned.
  void Dispatch(const std::function<void()>& handler, Form* owner = nullptr);
  // The window whose handler runs now (the innermost one), or nullptr: a message box it opens
  // belongs to that window and closes when the window is unloaded.
  Form* HandlerOwner() const { return owners_.empty() ? nullptr : owners_.back(); }
  // Runs one statement of a handler that goes on with its next statement after a failure.
  static void ResumeNext(const std::function<void()>& statement);

  // Loads the startup form and runs the event loop (the desktop's start routine never returns).
  void Start(const std::function<Form&(Runtime&)>& startup);

  // Timers. The face asks to be woken at NextWake and then calls RunDueTicks, which runs every
  // tick that is due by the clock's Now, in due order, brings the faces' widgets up to date
  // once, and returns the next wake-up (nullopt: no timer is armed). A quiet timer (its last
  // tick changed nothing, and nothing it touched has changed since) wakes nobody: it ticks with
  // the next wake-up that something else causes, and at the latest kQuietGrace after its due
  // time.
  static constexpr Millis kQuietGrace{500};
  std::optional<TimePoint> RunDueTicks();
  // The face's clock: the time the ticks run at.
  TimePoint Now() const { return faces_.clock.Now(); }
  std::optional<TimePoint> NextWake() const;
  std::size_t ArmedTimers() const;
  // Whether a timer would wake nobody now.
  bool Quiet(const Timer& timer) const;

  // What the faces and the platform's calls tell the runtime about: something the program reads
  // changed outside it (a web view reports a new address); the running handler did something
  // beyond property writes (started a program, moved a window); it read something whose changes
  // the runtime cannot see (the screen, the registry).
  void ExternalChange(const void* subject, Property what);
  void Acted();
  void ReadUnobservable();

  // Told of every tick as it starts, with how late it runs after its due time: for those who
  // measure the program (the benchmarks); nobody else needs it.
  using TickObserver = std::function<void(std::chrono::microseconds lateBy)>;
  void ObserveTicks(TickObserver observer) { tickObserver_ = std::move(observer); }

 private:
  friend class AppObject;
  friend class Control;
  friend class Form;
  friend class ScreenObject;
  friend class Timer;

  // What property reads and writes tell the runtime.
  void Touched(const void* subject, Property what);
  void Modified(const void* subject, Property what);
  // A face's widget must follow a property (or a window its caption). Within a handler or a
  // wake-up the updates wait, so that each widget changes once, with the last value.
  void PeerChanged(Control& control, Property what);
  void PeerChanged(Form& form);
  void FlushPeers();
  // Before a message box or a popup menu waits for the user: the widgets are brought up to date
  // and the face is told when to wake, so that other timers tick while it waits.
  void BeforeWaiting();
  void ForgetPeers(const Form& form);
  void Rewake();

  // Bookkeeping for forms and timers.
  std::int32_t NewHandle() { return nextHandle_++; }
  void FormLoaded(Form& form);
  void FormUnloaded(Form& form, std::vector<std::unique_ptr<Control>> controls);
  void TimerChanged(Timer& timer);
  void ArmTimer(Timer& timer);
  void DisarmTimer(Timer& timer);
  // Runs the timer due first, if one is due at `now`; returns whether one ran.
  bool RunNextDue(TimePoint now);
  void Collect();
  [[noreturn]] void Fail(const RuntimeError& error);

  Faces faces_;
  AppObject app_;
  ScreenObject screen_;
  std::unique_ptr<Scheduler> scheduler_;
  std::map<std::type_index, std::unique_ptr<Form>> defaults_;
  std::vector<std::unique_ptr<Form>> instances_;
  std::vector<Form*> loaded_;
  std::vector<std::unique_ptr<Form>> deadForms_;
  std::vector<std::unique_ptr<Control>> deadControls_;
  int depth_ = 0;
  std::vector<Form*> owners_;
  bool ended_ = false;
  bool failing_ = false;  // the fatal error box is open: nothing else runs
  int shellTasks_ = 0;
  TickObserver tickObserver_;
  std::int32_t nextHandle_ = 0x10;
  Timer* tick_ = nullptr;  // the timer whose handler runs now, outside any other handler
  int wakes_ = 0;          // RunDueTicks is running (nested under a message box: more than one)
  std::optional<TimePoint> wakeAt_;  // what the clock was last asked
  struct PeerUpdate {
    Control* control;  // nullptr: the window's caption
    Form* form;
    Property what;
    bool operator==(const PeerUpdate&) const = default;
  };
  std::vector<PeerUpdate> pendingPeers_;
};

template <class F, class... Args>
F& Runtime::Default(Args&&... args) {
  auto& slot = defaults_[std::type_index(typeid(F))];
  if (!slot) slot = std::make_unique<F>(*this, std::forward<Args>(args)...);
  return static_cast<F&>(*slot);
}

template <class F, class... Args>
F& Runtime::New(Args&&... args) {
  instances_.push_back(std::make_unique<F>(*this, std::forward<Args>(args)...));
  return static_cast<F&>(*instances_.back());
}

// The start routine that the entry point calls.
[[noreturn]] void ThunRTMain(const Faces& faces, const Project& project);

}  // namespace runtime
