// The runtime's core: handler dispatch, run-time errors, timers, instances and the end.
#include "runtime/runtime.h"

#include <algorithm>
#include <cstdlib>

#include "emulated/translations.h"
#include "scheduler.h"

namespace runtime {

namespace {
Runtime* current = nullptr;
}

RuntimeError::RuntimeError(int number, const std::string& description)
    : std::runtime_error(description), number_(number) {}

std::string RuntimeError::Message() const {
  return "Run-time error '" + std::to_string(number_) + "':\n\n" + what();
}

const std::string& AppObject::Title() const {
  runtime_.Touched(this, Property::Caption);
  return title_;
}

void AppObject::Title(const std::string& value) {
  runtime_.Touched(this, Property::Caption);
  runtime_.Acted();
  if (title_ != value) {
    title_ = value;
    runtime_.Modified(this, Property::Caption);
  }
  runtime_.faces().copies.TitleChanged(value);
}

std::string AppObject::Path() const {
  return runtime_.faces().desktop.AppPath();
}

// The screen can change under the program at any time, unannounced.
float ScreenObject::Width() const {
  runtime_.ReadUnobservable();
  return runtime_.faces().windows.Screen().widthTwips;
}

float ScreenObject::Height() const {
  runtime_.ReadUnobservable();
  return runtime_.faces().windows.Screen().heightTwips;
}

float ScreenObject::TwipsPerPixelX() const {
  runtime_.ReadUnobservable();
  return runtime_.faces().windows.Screen().twipsPerPixelX;
}

float ScreenObject::TwipsPerPixelY() const {
  runtime_.ReadUnobservable();
  return runtime_.faces().windows.Screen().twipsPerPixelY;
}

Runtime::Runtime(const Faces& faces, std::string title)
    : faces_(faces), app_(*this), screen_(*this), scheduler_(std::make_unique<Scheduler>()) {
  app_.title_ = std::move(title);
  current = this;
  faces_.loop.Attach(*this);
}

Runtime::~Runtime() {
  ended_ = true;
  deadControls_.clear();
  deadForms_.clear();
  instances_.clear();
  defaults_.clear();
  if (current == this) current = nullptr;
}

Runtime& Runtime::Current() {
  if (current == nullptr) throw std::logic_error("no form runtime in this process");
  return *current;
}

std::vector<Form*> Runtime::Loaded(const std::string& className) const {
  std::vector<Form*> forms;
  for (Form* form : loaded_) {
    if (form->ClassName() == className) forms.push_back(form);
  }
  return forms;
}

Form* Runtime::FormByHandle(std::int32_t hWnd) const {
  for (Form* form : loaded_) {
    if (form->hWnd() == hWnd) return form;
  }
  return nullptr;
}

void Runtime::MsgBox(const std::string& prompt) {
  Acted();
  BeforeWaiting();
  faces_.windows.MessageBox(app_.Title(), prompt);
}

void Runtime::BeforeWaiting() {
  FlushPeers();
  // A tick's handler that waits for the user holds its wake-up open: the face must be told of
  // the next one now, even if it is the one it was last told, or no other timer ticks until the
  // user answers.
  wakeAt_ = NextWake();
  faces_.clock.WakeAt(wakeAt_);
}

double Runtime::Shell(const std::string& commandLine, int windowStyle) {
  Acted();
  if (!emulated::StartCommandLine(faces_.desktop, commandLine, windowStyle)) {
    throw RuntimeError(53, "File not found");
  }
  return ++shellTasks_;
}

void Runtime::End() {
  ended_ = true;
  while (scheduler_->PopDue(TimePoint::max()) != nullptr) {
  }
  Rewake();
  faces_.loop.End();
  std::abort();  // a face's End does not return
}

void Runtime::Fail(const RuntimeError& error) {
  failing_ = true;
  FlushPeers();
  faces_.windows.MessageBox(app_.Title(), error.Message());
  End();
}

void Runtime::Dispatch(const std::function<void()>& handler, Form* owner) {
  if (ended_ || failing_) return;
  struct Depth {
    Runtime& runtime;
    Timer* tick;
    Depth(Runtime& r, Form* owner) : runtime(r), tick(r.tick_) {
      ++runtime.depth_;
      runtime.owners_.push_back(owner != nullptr ? owner : runtime.HandlerOwner());
      // A handler is nobody's tick, not even when it runs under a tick's message box.
      runtime.tick_ = nullptr;
    }
    ~Depth() {
      runtime.tick_ = tick;
      runtime.owners_.pop_back();
      if (--runtime.depth_ == 0) {
        if (runtime.wakes_ == 0) runtime.FlushPeers();
        runtime.Collect();
      }
    }
  } depth(*this, owner);
  try {
    handler();
  } catch (const RuntimeError& error) {
    Fail(error);
  }
}

void Runtime::ResumeNext(const std::function<void()>& statement) {
  try {
    statement();
  } catch (const RuntimeError&) {
    // The handler goes on with its next statement.
  }
}

void Runtime::Collect() {
  deadControls_.clear();
  deadForms_.clear();
}

void Runtime::Start(const std::function<Form&(Runtime&)>& startup) {
  app_.prevInstance_ = faces_.copies.Start(kAppWindowClass, app_.title_);
  Form& form = startup(*this);
  Dispatch([&] { form.Load(); }, &form);
}

std::optional<TimePoint> Runtime::NextWake() const {
  return scheduler_->NextWake(kQuietGrace);
}

std::size_t Runtime::ArmedTimers() const {
  return scheduler_->Size();
}

bool Runtime::Quiet(const Timer& timer) const {
  return timer.armed_ && timer.quiet_;
}

void Runtime::Rewake() {
  std::optional<TimePoint> next = NextWake();
  if (next == wakeAt_) return;
  wakeAt_ = next;
  faces_.clock.WakeAt(next);
}

std::optional<TimePoint> Runtime::RunDueTicks() {
  ++wakes_;
  // The clock is read before every tick: a tick that held the thread (a message box, say) lets
  // the ticks that fell due meanwhile run in the same turn.
  while (RunNextDue(faces_.clock.Now())) {
  }
  --wakes_;
  FlushPeers();
  wakeAt_ = NextWake();
  return wakeAt_;
}

void Runtime::Touched(const void* subject, Property what) {
  if (tick_ == nullptr) return;
  Timer::Touch touch{subject, what};
  auto& touched = tick_->touched_;
  if (std::find(touched.begin(), touched.end(), touch) == touched.end()) touched.push_back(touch);
}

void Runtime::Modified(const void* subject, Property what) {
  if (tick_ != nullptr) tick_->changed_ = true;
  ExternalChange(subject, what);
}

void Runtime::ExternalChange(const void* subject, Property what) {
  const Timer::Touch touch{subject, what};
  bool woken = false;
  scheduler_->ForEach([&](Timer& timer) {
    if (!timer.quiet_) return;
    if (std::find(timer.touched_.begin(), timer.touched_.end(), touch) == timer.touched_.end()) {
      return;
    }
    timer.quiet_ = false;
    woken = true;
  });
  if (woken) Rewake();
}

void Runtime::Acted() {
  if (tick_ != nullptr) tick_->changed_ = true;
}

void Runtime::ReadUnobservable() {
  if (tick_ != nullptr) tick_->unobservable_ = true;
}

void Runtime::PeerChanged(Control& control, Property what) {
  if (depth_ == 0 && wakes_ == 0) {
    if (ControlPeer* peer = control.Peer()) peer->Changed(what);
    return;
  }
  PeerUpdate update{&control, &control.Parent(), what};
  if (std::find(pendingPeers_.begin(), pendingPeers_.end(), update) == pendingPeers_.end()) {
    pendingPeers_.push_back(update);
  }
}

void Runtime::PeerChanged(Form& form) {
  if (depth_ == 0 && wakes_ == 0) {
    if (WindowPeer* peer = form.Peer()) peer->CaptionChanged();
    return;
  }
  PeerUpdate update{nullptr, &form, Property::Caption};
  if (std::find(pendingPeers_.begin(), pendingPeers_.end(), update) == pendingPeers_.end()) {
    pendingPeers_.push_back(update);
  }
}

void Runtime::FlushPeers() {
  // A widget that follows its control may raise events whose handlers write further
  // properties: those join the list and go out in the same pass.
  for (std::size_t i = 0; i < pendingPeers_.size(); ++i) {
    const PeerUpdate update = pendingPeers_[i];
    if (update.control != nullptr) {
      if (ControlPeer* peer = update.control->Peer()) peer->Changed(update.what);
    } else if (WindowPeer* peer = update.form->Peer()) {
      peer->CaptionChanged();
    }
  }
  pendingPeers_.clear();
}

void Runtime::ForgetPeers(const Form& form) {
  std::erase_if(pendingPeers_, [&](const PeerUpdate& update) { return update.form == &form; });
}

void Runtime::ArmTimer(Timer& timer) {
  scheduler_->Arm(timer, faces_.clock.Now() + Millis(timer.Interval()));
  timer.quiet_ = false;
  Rewake();
}

void Runtime::DisarmTimer(Timer& timer) {
  if (!timer.armed_) return;
  scheduler_->Disarm(timer);
  Rewake();
}

void Runtime::TimerChanged(Timer& timer) {
  Form& form = timer.Parent();
  bool ticks = timer.enabled_ && static_cast<bool>(timer.OnTimer) && timer.Interval() > 0 &&
               form.IsLoaded() && !form.IsLoading() && !timer.running_ && !ended_;
  if (ticks && !timer.armed_) {
    ArmTimer(timer);
  } else if (!ticks && timer.armed_) {
    DisarmTimer(timer);
  }
}

bool Runtime::RunNextDue(TimePoint now) {
  if (ended_ || failing_) return false;
  Timer* timer = scheduler_->PopDue(now);
  if (timer == nullptr) return false;
  if (tickObserver_) {
    tickObserver_(std::chrono::duration_cast<std::chrono::microseconds>(now - timer->due_));
  }
  // The tick's bookkeeping happens inside the dispatch: a handler that unloads its own window
  // leaves the timer alive only until the outermost handler returns.
  Dispatch(
      [this, timer] {
        // A tick that runs while another tick's message box is open leaves that tick as it was.
        Timer* const outer = tick_;
        tick_ = timer;
        timer->touched_.clear();
        timer->changed_ = false;
        timer->unobservable_ = false;
        timer->running_ = true;
        try {
          timer->OnTimer();
        } catch (...) {
          timer->running_ = false;
          tick_ = outer;
          throw;
        }
        timer->running_ = false;
        tick_ = outer;
        const bool quiet = !timer->changed_ && !timer->unobservable_;
        TimerChanged(*timer);
        if (quiet && timer->armed_) {
          timer->quiet_ = true;
          Rewake();
        }
      },
      &timer->Parent());
  return true;
}

void Runtime::FormLoaded(Form& form) {
  loaded_.push_back(&form);
}

void Runtime::FormUnloaded(Form& form, std::vector<std::unique_ptr<Control>> controls) {
  // Handlers of the window that are still on the stack go on without an owner of their boxes.
  for (Form*& owner : owners_) {
    if (owner == &form) owner = nullptr;
  }
  loaded_.erase(std::remove(loaded_.begin(), loaded_.end(), &form), loaded_.end());
  for (auto& control : controls) deadControls_.push_back(std::move(control));
  auto it = std::find_if(instances_.begin(), instances_.end(),
                         [&](const std::unique_ptr<Form>& f) { return f.get() == &form; });
  if (it != instances_.end()) {
    deadForms_.push_back(std::move(*it));
    instances_.erase(it);
  }
  if (depth_ == 0) Collect();
  if (loaded_.empty() && !ended_) End();
}

void ThunRTMain(const Faces& faces, const Project& project) {
  Runtime runtime(faces, project.title);
  runtime.Start(project.startup);
  faces.loop.Run();
  std::exit(0);
}

}  // namespace runtime
