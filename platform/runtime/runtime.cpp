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

int TickLag::MedianMillis() const {
  std::uint64_t seen = 0;
  for (std::size_t ms = 0; ms < perMillisecond.size(); ++ms) {
    seen += perMillisecond[ms];
    if (2 * seen >= ticks) return static_cast<int>(ms);
  }
  return 0;
}

void AppObject::Title(const std::string& value) {
  title_ = value;
  runtime_.faces().copies.TitleChanged(value);
}

std::string AppObject::Path() const { return runtime_.faces().desktop.AppPath(); }

float ScreenObject::Width() const { return runtime_.faces().windows.Screen().widthTwips; }
float ScreenObject::Height() const { return runtime_.faces().windows.Screen().heightTwips; }

float ScreenObject::TwipsPerPixelX() const { return runtime_.faces().windows.Screen().twipsPerPixelX; }
float ScreenObject::TwipsPerPixelY() const { return runtime_.faces().windows.Screen().twipsPerPixelY; }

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

void Runtime::MsgBox(const std::string& prompt) { faces_.windows.MessageBox(app_.Title(), prompt); }

double Runtime::Shell(const std::string& commandLine, int windowStyle) {
  if (!emulated::StartCommandLine(faces_.desktop, commandLine, windowStyle)) {
    throw RuntimeError(53, "File not found");
  }
  return ++shellTasks_;
}

void Runtime::End() {
  ended_ = true;
  auto before = scheduler_->NextDue();
  while (scheduler_->PopDue(TimePoint::max()) != nullptr) {
  }
  NotifyNextDue(before);
  faces_.loop.End();
  std::abort();  // a face's End does not return
}

void Runtime::Fail(const RuntimeError& error) {
  failing_ = true;
  faces_.windows.MessageBox(app_.Title(), error.Message());
  End();
}

void Runtime::Dispatch(const std::function<void()>& handler, Form* owner) {
  if (ended_ || failing_) return;
  struct Depth {
    Runtime& runtime;
    Depth(Runtime& r, Form* owner) : runtime(r) {
      ++runtime.depth_;
      runtime.owners_.push_back(owner != nullptr ? owner : runtime.HandlerOwner());
    }
    ~Depth() {
      runtime.owners_.pop_back();
      if (--runtime.depth_ == 0) runtime.Collect();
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

void Runtime::NotifyNextDue(std::optional<TimePoint> before) {
  auto after = scheduler_->NextDue();
  if (after != before) faces_.clock.WakeAt(after);
}

std::optional<TimePoint> Runtime::NextDue() const { return scheduler_->NextDue(); }

std::size_t Runtime::ArmedTimers() const { return scheduler_->Size(); }

std::optional<TimePoint> Runtime::RunDueTicks() {
  // The clock is read before every tick: a tick that held the thread (a message box, say) lets
  // the ticks that fell due meanwhile run in the same turn.
  while (RunNextDue(faces_.clock.Now())) {
  }
  return scheduler_->NextDue();
}

void Runtime::ArmTimer(Timer& timer) {
  auto before = scheduler_->NextDue();
  scheduler_->Arm(timer, faces_.clock.Now() + Millis(timer.Interval()));
  NotifyNextDue(before);
}

void Runtime::DisarmTimer(Timer& timer) {
  if (!timer.armed_) return;
  auto before = scheduler_->NextDue();
  scheduler_->Disarm(timer);
  NotifyNextDue(before);
}

void Runtime::TimerChanged(Timer& timer) {
  Form& form = timer.Parent();
  bool ticks = timer.Enabled() && static_cast<bool>(timer.OnTimer) && timer.Interval() > 0 &&
               form.IsLoaded() && !form.IsLoading() && !timer.running_ && !ended_;
  if (ticks && !timer.armed_) {
    ArmTimer(timer);
  } else if (!ticks && timer.armed_) {
    DisarmTimer(timer);
  }
}

bool Runtime::RunNextDue(TimePoint now) {
  if (ended_ || failing_) return false;
  auto before = scheduler_->NextDue();
  Timer* timer = scheduler_->PopDue(now);
  NotifyNextDue(before);
  if (timer == nullptr) return false;
  auto lateBy = std::chrono::duration_cast<std::chrono::microseconds>(now - timer->due_).count();
  ++lag_.ticks;
  lag_.totalMicros += lateBy;
  lag_.maxMicros = std::max<std::int64_t>(lag_.maxMicros, lateBy);
  ++lag_.perMillisecond[static_cast<std::size_t>(std::clamp<std::int64_t>(lateBy / 1000, 0, 100))];
  // The tick's bookkeeping happens inside the dispatch: a handler that unloads its own window
  // leaves the timer alive only until the outermost handler returns.
  Dispatch(
      [this, timer] {
    timer->running_ = true;
    try {
      timer->OnTimer();
    } catch (...) {
      timer->running_ = false;
      throw;
    }
    timer->running_ = false;
    TimerChanged(*timer);
      },
      &timer->Parent());
  return true;
}

void Runtime::FormLoaded(Form& form) { loaded_.push_back(&form); }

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
