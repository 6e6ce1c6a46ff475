// The desktop face: GTK start-up, the clock and the one timer wake-up, message boxes, popup
// menus, the screen, the program's folder, the event loop and the end of the program.
#include "desktop/desktop_face.h"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <vector>

#include "face_state.h"
#include "guard.h"
#include "linux/process_tree.h"
#include "linux/program_files.h"
#include "linux/runtime_folder.h"
#include "other_copies.h"
#include "runtime/runtime.h"
#include "signal_connection.h"
#include "widgets/control_slots.h"
#include "widgets/window.h"

namespace desktop {

namespace {

std::string ExecutableFolder() {
  const std::string exe = linux_platform::ProgramPath();
  gchar* folder = exe.empty() ? g_get_current_dir() : g_path_get_dirname(exe.c_str());
  std::string result = folder;
  g_free(folder);
  return result;
}

}  // namespace

namespace {

// The runtime's timers share one GLib source whose ready time is the runtime's next wake-up.
struct Timing {
  // While a wake-up runs its ticks: the time they run at. Timers re-armed by a tick count their
  // interval from it, so that the ticks of timers with equal intervals keep falling into the same
  // wake-up and a tick's own running time does not stretch its timer's period.
  std::optional<runtime::TimePoint> tickTime;
};

struct TimerSource {
  GSource source;
  DesktopFace::State* state;
  Timing timing;  // constructed in place once GLib has allocated the source
};

Timing& TimingOf(GSource* source) {
  return reinterpret_cast<TimerSource*>(source)->timing;
}

void ArmTimers(GSource* source, std::optional<runtime::TimePoint> due) {
  if (!due) {
    g_source_set_ready_time(source, -1);
    return;
  }
  // The steady clock and GLib's monotonic time are the same clock; rounding up never wakes
  // before the due time.
  auto micros = std::chrono::ceil<std::chrono::microseconds>(due->time_since_epoch()).count();
  gint64 ready = std::max<gint64>(micros, 0);
  // Every change of the ready time wakes the main context through its event descriptor.
  if (g_source_get_ready_time(source) != ready) g_source_set_ready_time(source, ready);
}

gboolean DispatchTimers(GSource* source, GSourceFunc, gpointer) {
  return Guarded("a timer tick", [&]() -> gboolean {
    DesktopFace::State* state = reinterpret_cast<TimerSource*>(source)->state;
    Timing& timing = TimingOf(source);
    g_source_set_ready_time(source, -1);
    ++state->wakeups;
    if (state->runtime == nullptr) return G_SOURCE_CONTINUE;
    timing.tickTime = runtime::SteadyClock::now();
    std::optional<runtime::TimePoint> next = state->runtime->RunDueTicks();
    // A tick that opened a message box ran wake-ups of its own meanwhile: whichever wake-up ends
    // first lets the clock run on again.
    timing.tickTime.reset();
    ArmTimers(source, next);
    return G_SOURCE_CONTINUE;
  });
}

void FinalizeTimers(GSource* source) {
  TimingOf(source).~Timing();
}

GSourceFuncs timerFuncs = {nullptr, nullptr, DispatchTimers, FinalizeTimers, nullptr, nullptr};

// A window of another copy that comes up after a message box may take the focus from it, as a
// window manager gives new windows the focus: the box asks for it back, with the time it was
// opened at, so that the window manager gives it back only if the user has done nothing since.
struct BoxFocus {
  GtkWidget* box;
  guint32 time;
  guint check = 0;

  static void OnActiveChanged(GObject*, GParamSpec*, gpointer data) {
    auto* self = static_cast<BoxFocus*>(data);
    if (gtk_window_is_active(GTK_WINDOW(self->box)) || self->check != 0) return;
    // The window manager names the window that has the focus a moment later.
    self->check = g_timeout_add(150, Check, self);
  }
  static gboolean Check(gpointer data) {
    return Guarded("a message box's focus", [&]() -> gboolean {
      auto* self = static_cast<BoxFocus*>(data);
      self->check = 0;
      // Never from another copy's box: the boxes would take the focus from each other forever.
      OtherCopysWindow other = ActiveWindowOfAnotherCopy(self->box);
      if (!gtk_window_is_active(GTK_WINDOW(self->box)) && other.xid != 0 && !other.box) {
        gtk_window_present_with_time(GTK_WINDOW(self->box), self->time);
      }
      return G_SOURCE_REMOVE;
    });
  }
  void Cancel() {
    if (check != 0) g_source_remove(check);
    check = 0;
  }
};

// A popup menu that runs until an item is chosen or the menu is dismissed.
struct Popup {
  struct Entry {
    Popup* popup;
    runtime::MenuItem* item;
  };
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  runtime::MenuItem* chosen = nullptr;
  bool closing = false;
  std::vector<std::unique_ptr<Entry>> entries;
  ~Popup() { g_main_loop_unref(loop); }

  GtkWidget* Build(runtime::MenuItem& menu) {
    GtkWidget* gtkMenu = gtk_menu_new();
    for (runtime::MenuItem* item : menu.Items()) {
      if (!item->Visible()) continue;
      GtkWidget* widget = nullptr;
      if (item->IsSeparator()) {
        widget = gtk_separator_menu_item_new();
      } else {
        widget = gtk_menu_item_new_with_mnemonic(Mnemonic(item->Caption()).c_str());
        gtk_widget_set_sensitive(widget, item->Enabled());
        if (!item->Items().empty()) {
          gtk_menu_item_set_submenu(GTK_MENU_ITEM(widget), Build(*item));
        } else {
          entries.push_back(std::make_unique<Entry>(Entry{this, item}));
          g_signal_connect_data(widget, "activate", G_CALLBACK(OnActivate), entries.back().get(),
                                nullptr, GConnectFlags{});
        }
      }
      gtk_menu_shell_append(GTK_MENU_SHELL(gtkMenu), widget);
      gtk_widget_show(widget);
    }
    return gtkMenu;
  }

  static void OnActivate(GtkMenuItem*, gpointer data) {
    auto* entry = static_cast<Entry*>(data);
    entry->popup->chosen = entry->item;
  }

  // The menu goes away before its chosen item is activated: leave the loop only after that.
  static void OnDeactivate(GtkMenuShell*, gpointer data) {
    auto* popup = static_cast<Popup*>(data);
    popup->closing = true;
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer p) -> gboolean {
          g_main_loop_quit(static_cast<Popup*>(p)->loop);
          return G_SOURCE_REMOVE;
        },
        popup, nullptr);
  }
};

gboolean OnEndSignal(gpointer data) {
  return Guarded("a termination signal", [&]() -> gboolean {
    auto* state = static_cast<DesktopFace::State*>(data);
    if (state->runtime != nullptr) state->runtime->End();
    std::exit(0);
  });
}

}  // namespace

DesktopFace::DesktopFace() : DesktopFace(Options{}) {}

DesktopFace::DesktopFace(Options options) {
  // The web engine's sandbox needs a runtime folder it can make its sockets in, and GLib reads
  // the variable once: a value that cannot serve is replaced before anything reads it.
  linux_platform::SettleRuntimeFolder();
  // The window class that the window manager and X tools know the program by.
  if (g_get_prgname() == nullptr) {
    const std::string exe = linux_platform::ProgramPath();
    if (!exe.empty()) {
      gchar* name = g_path_get_basename(exe.c_str());
      g_set_prgname(name);
      g_free(name);
    }
  }
  // GTK takes the desktop's startup notification id out of the environment as it starts.
  const char* startupId = std::getenv("DESKTOP_STARTUP_ID");
  std::uint32_t startupTime =
      linux_platform::StartupTimestamp(startupId != nullptr ? startupId : "");
  // Keep-above, focus-less showing and the window manager's hints are X11's.
  gdk_set_allowed_backends("x11");
  if (!gtk_init_check(nullptr, nullptr)) {
    throw std::runtime_error("cannot open the X display; is DISPLAY set?");
  }
  // App.Path: beside the executable in the build tree, <prefix>/share/velvetden once installed.
  state_ =
      std::make_unique<State>(linux_platform::ProgramFilesFolder(ExecutableFolder(), "velvetden"),
                              options.siteBase, static_cast<runtime::DesktopServices&>(*this));
  state_->startupTime = startupTime;
  state_->userTime = startupTime;
  // Another copy asks this one to bring its main window forward: the main window is the first
  // one created, and it lives as long as the program.
  State* state = state_.get();
  state_->instances.onRestore = [state] {
    if (!state->windows.empty()) state->windows.front()->Restore();
  };
  state_->instances.onPresent = [state](std::uint32_t userTime) {
    if (!state->windows.empty()) state->windows.front()->PresentForUserAction(userTime);
  };
  GSource* source = g_source_new(&timerFuncs, sizeof(TimerSource));
  reinterpret_cast<TimerSource*>(source)->state = state_.get();
  new (&reinterpret_cast<TimerSource*>(source)->timing) Timing;
  // A handler may open a message box: other timers go on ticking in its loop.
  g_source_set_can_recurse(source, TRUE);
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_attach(source, nullptr);
  state_->timers = source;
}

DesktopFace::~DesktopFace() {
  if (state_->timers != nullptr) {
    g_source_destroy(state_->timers);
    g_source_unref(state_->timers);
  }
}

void DesktopFace::Attach(runtime::Runtime& runtime) {
  state_->runtime = &runtime;
}

runtime::TimePoint DesktopFace::Now() {
  return TimingOf(state_->timers).tickTime.value_or(runtime::SteadyClock::now());
}

void DesktopFace::WakeAt(std::optional<runtime::TimePoint> due) {
  ArmTimers(state_->timers, due);
}

std::unique_ptr<runtime::WindowPeer> DesktopFace::CreateWindow(runtime::Form& form) {
  return std::make_unique<DesktopWindow>(*state_, form);
}

void DesktopFace::MessageBox(const std::string& caption, const std::string& text) {
  // A box belongs to the window whose handler opens it and goes away with that window.
  GtkWindow* owner = state_->BoxOwner();
  runtime::Form* handlerOwner =
      state_->runtime != nullptr ? state_->runtime->HandlerOwner() : nullptr;
  if (DesktopWindow* window = handlerOwner != nullptr ? state_->WindowOf(*handlerOwner) : nullptr) {
    owner = GTK_WINDOW(window->Toplevel());
  }
  GtkWidget* dialog = gtk_message_dialog_new(owner, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER,
                                             GTK_BUTTONS_OK, "%s", text.c_str());
  gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
  g_object_ref(dialog);
  gtk_window_set_title(GTK_WINDOW(dialog), caption.c_str());
  gtk_window_set_resizable(GTK_WINDOW(dialog), FALSE);
  if (gtk_window_get_transient_for(GTK_WINDOW(dialog)) == nullptr) {
    gtk_window_set_position(GTK_WINDOW(dialog), GTK_WIN_POS_CENTER);
  }
  // The box stays above the program's windows and another copy's, also those that come up after
  // it, and asks for the focus with the time of the user's action: the one that started the
  // program while it is starting, else now.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  gtk_widget_realize(dialog);
  GdkWindow* surface = gtk_widget_get_window(dialog);
  guint32 time = state_->startupTime != 0 && !state_->windowShown
                     ? state_->startupTime
                     : gdk_x11_get_server_time(surface);
  gdk_x11_window_set_user_time(surface, time);
  gtk_window_present_with_time(GTK_WINDOW(dialog), time);
  BoxFocus keeper{dialog, time};
  // The answer is the user's latest action; its time is gone once the box's loop has ended.
  guint32 answered = 0;
  {
    // A box whose owner went meanwhile went with it, and its handlers with it.
    SignalConnection active(dialog, "notify::is-active", G_CALLBACK(BoxFocus::OnActiveChanged),
                            &keeper);
    SignalConnection response(dialog, "response",
                              G_CALLBACK(+[](GtkDialog*, gint, gpointer answeredAt) {
                                *static_cast<guint32*>(answeredAt) = gtk_get_current_event_time();
                              }),
                              &answered);
    gtk_dialog_run(GTK_DIALOG(dialog));  // a nested loop: timers tick meanwhile
  }
  if (answered != 0) state_->userTime = answered;
  keeper.Cancel();
  GdkDisplay* display = gtk_widget_get_display(dialog);
  gtk_widget_destroy(dialog);
  // The box is gone from the X server before the program goes on: a running copy that this one
  // hands over to next must not find it still active and stay under it.
  gdk_display_sync(display);
  g_object_unref(dialog);
}

runtime::MenuItem* DesktopFace::PopupMenu(runtime::Form& form, runtime::MenuItem& menu) {
  Popup popup;
  GtkWidget* gtkMenu = popup.Build(menu);
  g_object_ref_sink(gtkMenu);
  if (DesktopWindow* window = state_->WindowOf(form); window != nullptr) {
    gtk_menu_attach_to_widget(GTK_MENU(gtkMenu), window->Toplevel(), nullptr);
  }
  SignalConnection deactivate(gtkMenu, "deactivate", G_CALLBACK(Popup::OnDeactivate), &popup);
  GdkEvent* trigger = gtk_get_current_event();
  // Asked for from the keyboard, the menu comes up at the focused control, not at the pointer.
  GtkWidget* focus = nullptr;
  if (DesktopWindow* window = state_->WindowOf(form);
      window != nullptr && trigger != nullptr && trigger->type == GDK_KEY_PRESS) {
    focus = gtk_window_get_focus(GTK_WINDOW(window->Toplevel()));
  }
  if (focus != nullptr && gtk_widget_get_mapped(focus)) {
    gtk_menu_popup_at_widget(GTK_MENU(gtkMenu), focus, GDK_GRAVITY_SOUTH_WEST,
                             GDK_GRAVITY_NORTH_WEST, trigger);
  } else {
    gtk_menu_popup_at_pointer(GTK_MENU(gtkMenu), trigger);
  }
  if (trigger != nullptr) gdk_event_free(trigger);
  // A menu that could not take the pointer is not shown: nothing to wait for.
  if (gtk_widget_get_visible(gtkMenu) || popup.closing) g_main_loop_run(popup.loop);
  deactivate.Disconnect();
  gtk_widget_destroy(gtkMenu);
  g_object_unref(gtkMenu);
  return popup.chosen;
}

runtime::ScreenMetrics DesktopFace::Screen() {
  runtime::ScreenMetrics metrics;
  metrics.twipsPerPixelX = metrics.twipsPerPixelY = static_cast<float>(kTwipsPerPixel);
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (monitor == nullptr && gdk_display_get_n_monitors(display) > 0) {
    monitor = gdk_display_get_monitor(display, 0);
  }
  if (monitor != nullptr) {
    GdkRectangle area;
    gdk_monitor_get_geometry(monitor, &area);
    metrics.widthTwips = static_cast<float>(area.width * kTwipsPerPixel);
    metrics.heightTwips = static_cast<float>(area.height * kTwipsPerPixel);
  }
  return metrics;
}

std::string DesktopFace::AppPath() {
  return state_->appPath;
}

void DesktopFace::End() {
  // The windows go first, their web views with them; then the engine's context. The engine's
  // processes end when their connection closes: wait a little for them, so that none outlives
  // the program, and end any that does not go.
  std::vector<DesktopWindow*> windows = state_->windows;
  for (DesktopWindow* window : windows) window->Destroy();
  state_->web.Shutdown();
  linux_platform::EndProcessTree(std::chrono::milliseconds(1500), std::chrono::milliseconds(500));
  std::fflush(nullptr);
  std::exit(0);
}

void DesktopFace::Run() {
  linux_platform::OnEndSignals(OnEndSignal, state_.get());
  gtk_main();
}

GtkWidget* DesktopFace::WindowWidget(const runtime::Form& form) const {
  DesktopWindow* window = state_->WindowOf(form);
  return window != nullptr ? window->Toplevel() : nullptr;
}

GtkWidget* DesktopFace::ControlWidget(const runtime::Control& control) const {
  DesktopWindow* window = state_->WindowOf(control.Parent());
  Slot* slot = window != nullptr ? window->SlotOf(control) : nullptr;
  return slot != nullptr ? slot->Outer() : nullptr;
}

GtkWidget* DesktopFace::InnerWidget(const runtime::Control& control) const {
  DesktopWindow* window = state_->WindowOf(control.Parent());
  Slot* slot = window != nullptr ? window->SlotOf(control) : nullptr;
  return slot != nullptr ? slot->Inner() : nullptr;
}

bool DesktopFace::WebSandboxed() const {
  return state_->web.Sandboxed();
}

std::uint64_t DesktopFace::TimerWakeups() const {
  return state_->wakeups;
}

}  // namespace desktop
