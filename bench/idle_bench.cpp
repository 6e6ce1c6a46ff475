// idle_bench: what only the inside of the client shows, measured in-process on the real windows
// and the desktop face: whether a steady wake-up allocates, and how fast the navigation guard
// judges an address off its list.
//
//   idle_bench [--seconds N] [--settle N] [--reactions N] [--stacks N] [--second-seconds N]
//
// Run it in an X session (bench/compare.sh runs it for its table). The loopback site must be
// served at the address the program was built with. The main window runs its loading sequence to
// the end, the room picker's "Westside Chat" is chosen, the chat view loads the room, and after
// --settle seconds (default 10) the span begins: for --seconds (default 60) nothing happens while
//   - every operator new on the main thread is counted, against the main loop's iterations (one
//     per wake-up of the main thread), the timer source's wake-ups and the main thread's context
//     switches (/proc/self/task/PID/status); the call stacks of the first --stacks distinct
//     allocations (default 0) go to standard error;
//   - the runtime's tick lag is taken (tick_lag.h);
//   - every return of the main loop's poll is sorted by what woke it: its time-out (the timer
//     source's ready time, or GLib's), the X connection, GLib's wake-up eventfd (another thread
//     handing work to the main thread), or another descriptor (the web engine's sockets); GDK's
//     events are counted by type.
// Then the chat view is sent off the guard's list again and again (--reactions, default 40) and
// the time from the view's address change (notify::uri) to the hidden text box "okay" turning to
// "NOT OK" is taken; the guard's warning box is answered at once.
// The start is timed too: opening the display, and the start routine up to the main window's
// Show, with the number of processes below the program by then.
// Then the side panel's "Clone" (Command1) opens a second chat window, which is sent to Westside
// from its own menu; after --settle seconds the same counts are taken for --second-seconds
// (default 20) with two windows.
// The results go to standard output as one line of key=value pairs, starting with "result".
#include <execinfo.h>
#include <gdk/gdkx.h>
#include <poll.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "desktop/desktop_face.h"
#include "forms/config.h"
#include "forms/project.h"
#include "options.h"
#include "proc.h"
#include "runtime/runtime.h"
#include "tick_lag.h"

// ---------------------------------------------------------------------------------------------
// Counting operator new on the main thread. Every form of operator new in the process comes here,
// the toolkit's C++ libraries' included; GLib's own allocations go to malloc and are not counted.

namespace {

struct AllocationCount {
  bool counting = false;
  std::uint64_t calls = 0;
  int stacksWanted = 0;
  int stacksTaken = 0;
  static constexpr int kDepth = 24;
  std::array<std::array<void*, kDepth>, 16> stacks{};
  std::array<int, 16> depths{};
};

AllocationCount allocations;
thread_local bool onMainThread = false;
thread_local bool inHook = false;

void* Allocate(std::size_t size, std::size_t alignment) {
  if (onMainThread && allocations.counting && !inHook) {
    ++allocations.calls;
    if (allocations.stacksTaken < allocations.stacksWanted &&
        allocations.stacksTaken < static_cast<int>(allocations.stacks.size())) {
      inHook = true;
      int i = allocations.stacksTaken;
      allocations.depths[i] = backtrace(allocations.stacks[i].data(), AllocationCount::kDepth);
      // One stack per call site: the third frame is the caller of operator new.
      bool seen = false;
      for (int j = 0; j < i && allocations.depths[i] > 2; ++j) {
        seen = seen ||
               (allocations.depths[j] > 2 && allocations.stacks[j][2] == allocations.stacks[i][2]);
      }
      if (!seen) ++allocations.stacksTaken;
      inHook = false;
    }
  }
  if (size == 0) size = 1;
  void* memory = alignment > alignof(std::max_align_t)
                     ? std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment)
                     : std::malloc(size);
  return memory;
}

}  // namespace

void* operator new(std::size_t size) {
  if (void* memory = Allocate(size, 0)) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
  return operator new(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return Allocate(size, 0);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  if (void* memory = Allocate(size, static_cast<std::size_t>(alignment))) return memory;
  throw std::bad_alloc();
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return operator new(size, alignment);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept {
  std::free(memory);
}

namespace {

struct Options {
  int seconds = 60;
  int settle = 10;
  int reactions = 40;
  int stacks = 0;
  int secondSeconds = 20;
};

Options Parse(int argc, char** argv) {
  const bench::CommandLine line(
      "idle_bench", "[--seconds N] [--settle N] [--reactions N] [--stacks N] [--second-seconds N]");
  Options options;
  line.Parse(argc, argv, [&](const std::string& name, const std::string& text) {
    int value = line.Number(text);
    if (name == "--seconds") {
      options.seconds = std::max(1, value);
    } else if (name == "--settle") {
      options.settle = value;
    } else if (name == "--reactions") {
      options.reactions = value;
    } else if (name == "--stacks") {
      options.stacks = value;
    } else if (name == "--second-seconds") {
      options.secondSeconds = std::max(1, value);
    } else {
      return false;
    }
    return true;
  });
  return options;
}

// Runs the loop until the condition holds, looking at it every few milliseconds.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  gint64 end = g_get_monotonic_time() + limit.count() * 1000;
  guint poll = g_timeout_add(
      5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = done();
  while (!held && g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(poll);
  return held;
}

// What woke the main loop's poll, GDK's events and the timers' ticks, while counting; kept in
// fixed arrays, so that counting allocates nothing.
enum Cause { kTimeout, kX, kEventfd, kSocket, kPipe, kOther, kCauses };
constexpr const char* kCauseNames[kCauses] = {"timeout", "x", "eventfd", "socket", "pipe", "other"};
constexpr int kEventTypes = 128;
struct TimerCount {
  std::string name;
  std::uint64_t ticks = 0;
};
struct Wakeups {
  bool counting = false;
  int xFd = -1;
  std::array<std::uint64_t, kCauses> byCause{};
  std::array<std::uint64_t, kEventTypes> events{};
  // Exposes by top-level window: the main window, the second window, any other.
  std::array<GdkWindow*, 2> windows{};
  std::array<std::uint64_t, 3> exposes{};
  // Which kinds of widget the exposes were for: type names are GLib's own, never freed.
  std::array<const char*, 8> exposed{};
  std::vector<TimerCount> timers;
};
Wakeups wakeups;
GPollFunc systemPoll = nullptr;

Cause CauseOf(int fd) {
  if (fd == wakeups.xFd) return kX;
  char link[64];
  char target[256] = {};
  std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  if (readlink(link, target, sizeof target - 1) <= 0) return kOther;
  if (std::strstr(target, "eventfd") != nullptr) return kEventfd;
  if (std::strncmp(target, "socket:", 7) == 0) return kSocket;
  if (std::strncmp(target, "pipe:", 5) == 0) return kPipe;
  return kOther;
}

gint CountingPoll(GPollFD* fds, guint count, gint timeout) {
  gint ready = systemPoll(fds, count, timeout);
  if (wakeups.counting && timeout != 0) {
    if (ready == 0) {
      ++wakeups.byCause[kTimeout];
    } else if (ready > 0) {
      // One cause per wake-up: the X connection if it is ready, else the first descriptor.
      Cause cause = kCauses;
      for (guint i = 0; i < count && cause == kCauses; ++i) {
        if (fds[i].fd == wakeups.xFd && fds[i].revents != 0) cause = kX;
      }
      for (guint i = 0; i < count && cause == kCauses; ++i) {
        if (fds[i].revents != 0) cause = CauseOf(fds[i].fd);
      }
      if (cause != kCauses) ++wakeups.byCause[cause];
    }
  }
  return ready;
}

void CountEvent(GdkEvent* event, gpointer) {
  if (wakeups.counting) {
    int type = static_cast<int>(event->type);
    if (type >= 0 && type < kEventTypes) ++wakeups.events[type];
    if (event->type == GDK_EXPOSE && event->any.window != nullptr) {
      GdkWindow* top = gdk_window_get_toplevel(event->any.window);
      std::size_t which = top == wakeups.windows[0] ? 0 : top == wakeups.windows[1] ? 1 : 2;
      ++wakeups.exposes[which];
      gpointer widget = nullptr;
      gdk_window_get_user_data(event->any.window, &widget);
      const char* kind = widget != nullptr ? G_OBJECT_TYPE_NAME(widget) : "?";
      for (const char*& slot : wakeups.exposed) {
        if (slot == kind) break;
        if (slot == nullptr) {
          slot = kind;
          break;
        }
      }
    }
  }
  gtk_main_do_event(event);
}

// Counts the ticks of every timer of the loaded windows, by window and name.
void WatchTimers(runtime::Runtime& runtime, desktop::DesktopFace& face) {
  std::vector<runtime::Form*> forms = runtime.LoadedForms();
  for (std::size_t f = 0; f < forms.size(); ++f) {
    runtime::Form& form = *forms[f];
    if (form.ClassName() == "browser" && f < 3) {
      GtkWidget* top = face.WindowWidget(form);
      std::size_t which = runtime.Loaded("browser").front() == &form ? 0 : 1;
      if (top != nullptr) wakeups.windows[which] = gtk_widget_get_window(top);
    }
    for (const char* name : {"Timer1", "Timer2", "Timer3", "Timer4", "Timer5", "Timer6", "Timer7",
                             "Timer8", "Timer9", "Timer10", "Timer11", "Timer12"}) {
      auto* timer = dynamic_cast<runtime::Timer*>(form.Find(name));
      if (timer == nullptr || !timer->OnTimer) continue;
      std::string label = form.ClassName() + std::to_string(f) + "." + name;
      auto known = std::find_if(wakeups.timers.begin(), wakeups.timers.end(),
                                [&](const TimerCount& t) { return t.name == label; });
      if (known != wakeups.timers.end()) continue;
      wakeups.timers.push_back({label, 0});
      std::size_t index = wakeups.timers.size() - 1;
      timer->OnTimer = [index, tick = timer->OnTimer] {
        if (wakeups.counting) ++wakeups.timers[index].ticks;
        tick();
      };
    }
  }
}

void StartCountingWakeups(runtime::Runtime& runtime, desktop::DesktopFace& face) {
  if (systemPoll == nullptr) {
    systemPoll = g_main_context_get_poll_func(nullptr);
    g_main_context_set_poll_func(nullptr, CountingPoll);
    gdk_event_handler_set(CountEvent, nullptr, nullptr);
    wakeups.xFd = ConnectionNumber(gdk_x11_get_default_xdisplay());
  }
  WatchTimers(runtime, face);
  wakeups.byCause.fill(0);
  wakeups.events.fill(0);
  wakeups.exposes.fill(0);
  wakeups.exposed.fill(nullptr);
  for (TimerCount& timer : wakeups.timers) timer.ticks = 0;
  wakeups.counting = true;
}

std::string Rate(const std::string& key, std::uint64_t count, double span) {
  char item[160];
  std::snprintf(item, sizeof item, "%s:%.2f", key.c_str(), static_cast<double>(count) / span);
  return item;
}

std::string Join(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ",") + item;
  return text.empty() ? "-" : text;
}

// What the counts were, per second: causes of wake-ups, GDK events (exposes by window), ticks.
struct WakeupText {
  std::string causes, events, ticks;
};

WakeupText StopCountingWakeups(double span) {
  wakeups.counting = false;
  WakeupText text;
  std::vector<std::string> items;
  for (int i = 0; i < kCauses; ++i) {
    if (wakeups.byCause[i] > 0) items.push_back(Rate(kCauseNames[i], wakeups.byCause[i], span));
  }
  text.causes = Join(items);
  items.clear();
  GEnumClass* types = G_ENUM_CLASS(g_type_class_ref(GDK_TYPE_EVENT_TYPE));
  for (int type = 0; type < kEventTypes; ++type) {
    if (wakeups.events[type] == 0) continue;
    GEnumValue* value = g_enum_get_value(types, type);
    items.push_back(Rate(value != nullptr ? value->value_nick : "?", wakeups.events[type], span));
  }
  g_type_class_unref(types);
  const char* windows[] = {"expose-main", "expose-second", "expose-other"};
  for (int i = 0; i < 3; ++i) {
    if (wakeups.exposes[i] > 0) items.push_back(Rate(windows[i], wakeups.exposes[i], span));
  }
  for (const char* type : wakeups.exposed) {
    if (type != nullptr) items.push_back(std::string("exposed-") + type);
  }
  text.events = Join(items);
  items.clear();
  for (const TimerCount& timer : wakeups.timers) {
    if (timer.ticks > 0) items.push_back(Rate(timer.name, timer.ticks, span));
  }
  text.ticks = Join(items);
  return text;
}

struct IdleCounts {
  std::uint64_t iterations = 0;
  std::uint64_t allocatingIterations = 0;
};

// Runs the loop for a span with no source of its own but the one that ends the span; counts the
// loop's iterations and those in which something was allocated.
IdleCounts Idle(std::chrono::milliseconds span) {
  IdleCounts counts;
  bool over = false;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(span.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &over, nullptr);
  while (!over) {
    std::uint64_t before = allocations.calls;
    g_main_context_iteration(nullptr, TRUE);
    ++counts.iterations;
    if (allocations.calls != before) ++counts.allocatingIterations;
  }
  return counts;
}

// The guard's warning box is answered as soon as it is up; any other box too, and said.
bool inGuardTest = false;
int otherBoxes = 0;
runtime::Runtime* theRuntime = nullptr;
gboolean AnswerBoxes(gpointer) {
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l != nullptr; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      if (!inGuardTest) {
        ++otherBoxes;
        gchar* text = nullptr;
        g_object_get(l->data, "text", &text, nullptr);
        std::fprintf(stderr, "idle_bench: a message box outside the guard's test: %s\n", text);
        g_free(text);
        for (runtime::Form* form : theRuntime->Loaded("browser")) {
          std::fprintf(stderr, "idle_bench:   Text1=\"%s\" chat at \"%s\"\n",
                       form->Get<runtime::TextBox>("Text1").Text().c_str(),
                       form->Get<runtime::WebBrowser>("chat").LocationURL().c_str());
        }
      }
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
    }
  }
  g_list_free(tops);
  return G_SOURCE_CONTINUE;
}

struct Reaction {
  std::string away;
  gint64 addressAt = 0;  // the view reported the address off the list
  gint64 notOkAt = 0;    // the guard said so
};

void OnUri(WebKitWebView* view, GParamSpec*, gpointer data) {
  auto* reaction = static_cast<Reaction*>(data);
  const gchar* uri = webkit_web_view_get_uri(view);
  if (reaction->addressAt == 0 && uri != nullptr && reaction->away == uri) {
    reaction->addressAt = g_get_monotonic_time();
  }
}

void OnOkayChanged(GtkEditable* entry, gpointer data) {
  auto* reaction = static_cast<Reaction*>(data);
  if (reaction->notOkAt == 0 && std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "NOT OK") {
    reaction->notOkAt = g_get_monotonic_time();
  }
}

void PrintStacks() {
  for (int i = 0; i < allocations.stacksTaken; ++i) {
    std::fprintf(stderr, "idle_bench: allocation %d on a steady wake-up:\n", i + 1);
    backtrace_symbols_fd(allocations.stacks[i].data(), allocations.depths[i], 2);
  }
}

int Run(const Options& options) {
  onMainThread = true;
  // Where the start goes: opening the display, then the start routine, whose main window's
  // Form_Load shows the window; the web views follow once it is on the screen.
  gint64 begun = g_get_monotonic_time();
  desktop::DesktopFace face;
  gint64 faceReady = g_get_monotonic_time();
  runtime::Project project = velvetden::MakeProject();
  bench::TickLag lag;
  runtime::Runtime runtime(face.Faces(), project.title);
  lag.Observe(runtime);
  runtime.Start(project.startup);
  gint64 started = g_get_monotonic_time();
  std::size_t processesAtShow = bench::Tree({getpid()}).size() - 1;
  theRuntime = &runtime;
  // The main window, the room picker and the controls the benchmark reads and drives, by name.
  runtime::Form& browser = *runtime.Loaded("browser").front();
  auto& chat = browser.Get<runtime::WebBrowser>("chat");
  auto& okay = browser.Get<runtime::TextBox>("okay");
  auto& loading = browser.Get<runtime::Label>("Label12");
  const std::string home = velvetden::site::Home();
  const std::string room = velvetden::site::Westside();

  if (!RunUntil([&] { return loading.Caption() == "Loaded"; }, std::chrono::seconds(60))) {
    std::fprintf(stderr, "idle_bench: the loading sequence did not end\n");
    return 1;
  }
  // The views are made once the window is on the screen: long since, by now.
  auto* view = WEBKIT_WEB_VIEW(face.InnerWidget(chat));
  if (!RunUntil([&] { return !runtime.Loaded("rooms").empty(); }, std::chrono::seconds(5))) {
    std::fprintf(stderr, "idle_bench: no room picker\n");
    return 1;
  }
  runtime::Form& rooms = *runtime.Loaded("rooms").front();
  auto& list = rooms.Get<runtime::ComboBox>("ComboBox1");
  const auto& entries = list.Items();
  auto westside = std::find(entries.begin(), entries.end(), "Westside Chat");
  if (westside == entries.end()) {
    std::fprintf(stderr, "idle_bench: the room picker has no Westside Chat\n");
    return 1;
  }
  list.UserSelect(static_cast<int>(westside - entries.begin()));
  if (!RunUntil([&] { return chat.LocationURL() == room && !webkit_web_view_is_loading(view); },
                std::chrono::seconds(30))) {
    std::fprintf(stderr, "idle_bench: the chat view did not load %s\n", room.c_str());
    return 1;
  }
  Idle(std::chrono::seconds(options.settle));

  // The idle span.
  bench::TickLag lagBefore = lag;
  std::uint64_t wakeupsBefore = face.TimerWakeups();
  long long switchesBefore = bench::MainThreadSwitches(getpid());
  allocations.stacksWanted = options.stacks;
  StartCountingWakeups(runtime, face);
  allocations.calls = 0;
  allocations.counting = true;
  gint64 start = g_get_monotonic_time();
  IdleCounts idle = Idle(std::chrono::seconds(options.seconds));
  double span = static_cast<double>(g_get_monotonic_time() - start) / 1e6;
  allocations.counting = false;
  WakeupText one = StopCountingWakeups(span);
  std::uint64_t news = allocations.calls;
  long long switches = bench::MainThreadSwitches(getpid()) - switchesBefore;
  std::uint64_t timerWakeups = face.TimerWakeups() - wakeupsBefore;
  std::uint64_t ticks = lag.ticks - lagBefore.ticks;
  int lagMedian = lag.MedianMillisSince(lagBefore);
  PrintStacks();

  // The guard's reaction.
  Reaction reaction;
  reaction.away = velvetden::SiteBase() + "/elsewhere.html";
  g_signal_connect(face.InnerWidget(okay), "changed", G_CALLBACK(OnOkayChanged), &reaction);
  g_signal_connect(view, "notify::uri", G_CALLBACK(OnUri), &reaction);
  guint answer = g_timeout_add(20, AnswerBoxes, nullptr);
  std::vector<double> reactions;  // milliseconds
  inGuardTest = true;
  for (int i = 0; i < options.reactions; ++i) {
    // Back on a page of the list and judged OK again (the guard judges again half a second after
    // it warned).
    if (!RunUntil(
            [&] {
              std::string at = chat.LocationURL();
              return okay.Text() == "OK" && (at == home || at == room) &&
                     !webkit_web_view_is_loading(view);
            },
            std::chrono::seconds(20))) {
      std::fprintf(stderr, "idle_bench: the chat view did not come back to the site\n");
      break;
    }
    Idle(std::chrono::milliseconds(150));
    reaction.addressAt = 0;
    reaction.notOkAt = 0;
    chat.Navigate(reaction.away);
    if (!RunUntil([&] { return reaction.notOkAt != 0; }, std::chrono::seconds(10)) ||
        reaction.addressAt == 0) {
      std::fprintf(stderr, "idle_bench: the guard did not react\n");
      break;
    }
    reactions.push_back(static_cast<double>(reaction.notOkAt - reaction.addressAt) / 1000.0);
  }
  // The last warning's way home, judged OK again.
  RunUntil([&] { return okay.Text() == "OK" && !webkit_web_view_is_loading(view); },
           std::chrono::seconds(20));
  inGuardTest = false;
  double lowest = reactions.empty() ? -1 : *std::min_element(reactions.begin(), reactions.end());
  double highest = reactions.empty() ? -1 : *std::max_element(reactions.begin(), reactions.end());

  // A second chat window, through the side panel's "Clone", taken to the room from its menu.
  browser.Get<runtime::CommandButton>("Command1").RaiseClick();
  if (!RunUntil([&] { return runtime.Loaded("browser").size() == 2; }, std::chrono::seconds(10))) {
    std::fprintf(stderr, "idle_bench: Clone opened no second window\n");
    return 1;
  }
  runtime::Form& clone = *runtime.Loaded("browser").back();
  auto& cloneChat = clone.Get<runtime::WebBrowser>("chat");
  auto* cloneView = WEBKIT_WEB_VIEW(face.InnerWidget(cloneChat));
  // Its guard may judge it first, before its view has an address: wait for the guard's word.
  auto& cloneOkay = clone.Get<runtime::TextBox>("okay");
  RunUntil([&] { return cloneOkay.Text() == "OK" && !webkit_web_view_is_loading(cloneView); },
           std::chrono::seconds(10));
  clone.Get<runtime::MenuItem>("mnuWC").RaiseClick();
  if (!RunUntil(
          [&] { return cloneChat.LocationURL() == room && !webkit_web_view_is_loading(cloneView); },
          std::chrono::seconds(30))) {
    std::fprintf(stderr, "idle_bench: the second window did not load %s\n", room.c_str());
    return 1;
  }
  // The second window's loading sequence brings the room picker up, and Timer12 takes it down
  // six seconds after the click. Then nothing of the benchmark's own stays in the loop.
  Idle(std::chrono::seconds(std::max(options.settle, 7)));
  g_source_remove(answer);
  std::uint64_t wakeupsBefore2 = face.TimerWakeups();
  long long switchesBefore2 = bench::MainThreadSwitches(getpid());
  bench::TickLag lagBefore2 = lag;
  StartCountingWakeups(runtime, face);
  gint64 start2 = g_get_monotonic_time();
  Idle(std::chrono::seconds(options.secondSeconds));
  double span2 = static_cast<double>(g_get_monotonic_time() - start2) / 1e6;
  WakeupText two = StopCountingWakeups(span2);
  double timerWakeups2 = static_cast<double>(face.TimerWakeups() - wakeupsBefore2) / span2;
  double switches2 =
      static_cast<double>(bench::MainThreadSwitches(getpid()) - switchesBefore2) / span2;
  double ticks2 = static_cast<double>(lag.ticks - lagBefore2.ticks) / span2;

  auto per = [](std::uint64_t count, double of) {
    return of > 0 ? static_cast<double>(count) / of : 0;
  };
  std::printf(
      "result seconds=%.1f news=%llu loop_iterations=%llu allocating_iterations=%llu "
      "news_per_iteration=%.3f timer_wakeups=%llu news_per_timer_wakeup=%.3f "
      "timer_wakeups_per_s=%.2f main_switches_per_s=%.2f ticks_per_s=%.1f lag_median_ms=%d "
      "guard_reactions=%zu guard_median_ms=%.3f guard_min_ms=%.3f guard_max_ms=%.3f "
      "woken_by_per_s=%s gdk_events_per_s=%s ticks_by_timer_per_s=%s "
      "two_windows_timer_wakeups_per_s=%.2f two_windows_main_switches_per_s=%.2f "
      "two_windows_ticks_per_s=%.1f two_windows_woken_by_per_s=%s "
      "two_windows_gdk_events_per_s=%s two_windows_ticks_by_timer_per_s=%s "
      "boxes_outside_guard_test=%d start_display_ms=%.1f start_routine_ms=%.1f "
      "processes_when_shown=%zu\n",
      span, static_cast<unsigned long long>(news), static_cast<unsigned long long>(idle.iterations),
      static_cast<unsigned long long>(idle.allocatingIterations),
      per(news, static_cast<double>(idle.iterations)),
      static_cast<unsigned long long>(timerWakeups), per(news, static_cast<double>(timerWakeups)),
      per(timerWakeups, span), static_cast<double>(switches) / span, per(ticks, span), lagMedian,
      reactions.size(), reactions.empty() ? -1 : bench::Median(reactions), lowest, highest,
      one.causes.c_str(), one.events.c_str(), one.ticks.c_str(), timerWakeups2, switches2, ticks2,
      two.causes.c_str(), two.events.c_str(), two.ticks.c_str(), otherBoxes,
      static_cast<double>(faceReady - begun) / 1000.0,
      static_cast<double>(started - faceReady) / 1000.0, processesAtShow);
  std::fflush(stdout);
  runtime.End();  // shuts the web engine down and ends this process
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  try {
    return Run(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "idle_bench: %s\n", error.what());
    return 1;
  }
}
