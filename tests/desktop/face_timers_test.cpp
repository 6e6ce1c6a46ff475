// Timers and message boxes of the desktop face: shared wake-ups, and boxes that wait for OK while
// timers tick.
#include "face_fixture.h"

namespace {

using namespace face_test;

TEST_F(FaceTest, TimersShareOneWakeUpPerDueTimeAndNeverTickEarly) {
  std::vector<gint64> fast;
  std::vector<gint64> twin;
  std::vector<gint64> slow;
  gint64 loaded = 0;
  runtime::FormLayout layout = BaseLayout("timers", 100, 100);
  auto timer = [](const char* name, int interval) {
    auto row = Row(ControlKind::Timer, name, {});
    row.interval = interval;
    return row;
  };
  layout.controls = {timer("fast", 50), timer("twin", 50), timer("slow", 120),
                     Row(ControlKind::Label, "count", Px(0, 0, 50, 20))};
  Open(
      layout,
      [&](TestForm& f) {
        // Each tick shows itself: a tick that changed nothing would make its timer quiet.
        auto record = [&f](std::vector<gint64>& ticks) {
          ticks.push_back(g_get_monotonic_time());
          f.Get<runtime::Label>("count").Caption(std::to_string(ticks.size()));
        };
        f.Get<runtime::Timer>("fast").OnTimer = [&, record] { record(fast); };
        f.Get<runtime::Timer>("twin").OnTimer = [&, record] { record(twin); };
        f.Get<runtime::Timer>("slow").OnTimer = [&, record] { record(slow); };
      },
      [&](TestForm&) { loaded = g_get_monotonic_time(); }, false);
  std::uint64_t before = face.TimerWakeups();
  // The span itself is measured: the timers are counted over it.
  Pump(milliseconds(420));
  std::uint64_t wakeups = face.TimerWakeups() - before;
  ASSERT_GE(fast.size(), 5u);
  EXPECT_GE(slow.size(), 2u);
  EXPECT_LE(fast.size(), 9u);
  EXPECT_GE(fast.front() - loaded, 50000) << "no tick before its interval";
  EXPECT_LT(fast.front() - loaded, 50000 + 60000);
  std::size_t ticks = fast.size() + twin.size() + slow.size();
  EXPECT_LT(wakeups, ticks) << "timers due together share a wake-up";
  EXPECT_GE(wakeups, fast.size());
}

// The message box that is open now, or nullptr.
GtkWidget* OpenMessageBox() {
  GtkWidget* found = nullptr;
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l != nullptr; l = l->next) {
    auto* widget = static_cast<GtkWidget*>(l->data);
    if (GTK_IS_MESSAGE_DIALOG(widget) && gtk_widget_get_visible(widget)) found = widget;
  }
  g_list_free(tops);
  return found;
}

TEST_F(FaceTest, AMessageBoxWaitsForOkWhileTimersTick) {
  int ticks = 0;
  runtime::FormLayout layout = BaseLayout("boxowner", 200, 100);
  auto timer = Row(ControlKind::Timer, "tick", {});
  timer.interval = 20;
  layout.controls = {timer};
  TestForm& form =
      Open(layout, [&](TestForm& f) { f.Get<runtime::Timer>("tick").OnTimer = [&] { ++ticks; }; });

  struct Seen {
    std::string title, text;
    GtkWindow* owner = nullptr;
    int type = -1;
    bool ok = false, cancel = false;
    int ticksWhileOpen = 0;
  } seen;
  struct Check {
    Seen* seen;
    int* ticks;
    int start;
  } check{&seen, &ticks, 0};
  g_timeout_add(
      50,
      [](gpointer data) -> gboolean {
        auto* c = static_cast<Check*>(data);
        GtkWidget* box = OpenMessageBox();
        if (box == nullptr) return G_SOURCE_CONTINUE;
        if (c->start == 0) {
          c->start = *c->ticks + 1;  // look again after a while: the timer must go on
          return G_SOURCE_CONTINUE;
        }
        if (*c->ticks < c->start + 5) return G_SOURCE_CONTINUE;
        c->seen->ticksWhileOpen = *c->ticks - c->start;
        c->seen->title = gtk_window_get_title(GTK_WINDOW(box));
        gchar* text = nullptr;
        int type = 0;
        g_object_get(box, "text", &text, "message-type", &type, nullptr);
        c->seen->text = text != nullptr ? text : "";
        g_free(text);
        c->seen->type = type;
        c->seen->owner = gtk_window_get_transient_for(GTK_WINDOW(box));
        c->seen->ok = gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        c->seen->cancel =
            gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CANCEL) ||
            gtk_dialog_get_widget_for_response(GTK_DIALOG(box), GTK_RESPONSE_CLOSE);
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        return G_SOURCE_REMOVE;
      },
      &check);
  runtime.MsgBox("Something happened.");
  EXPECT_EQ(seen.title, "Face Test");
  EXPECT_EQ(seen.text, "Something happened.");
  EXPECT_EQ(seen.type, GTK_MESSAGE_OTHER) << "no icon";
  EXPECT_EQ(seen.owner, GTK_WINDOW(Top(form)));
  EXPECT_TRUE(seen.ok);
  EXPECT_FALSE(seen.cancel);
  EXPECT_GE(seen.ticksWhileOpen, 5);
  EXPECT_EQ(OpenMessageBox(), nullptr);
}

// A box that a timer's handler opens holds that handler, not the clock: the other timers go on,
// and the handler is not entered again until its box is answered.
TEST_F(FaceTest, AMessageBoxOpenedByATickLetsOtherTimersTick) {
  struct Watch {
    int ticks = 0;
    int warnings = 0;
    int start = -1;  // the ticks when the box was first seen
    gint64 opened = 0;
    int ticksWhileOpen = -1;
    int warningsWhileOpen = -1;
  } watch;
  runtime::FormLayout layout = BaseLayout("tickbox", 200, 100);
  auto tick = Row(ControlKind::Timer, "tick", {});
  tick.interval = 20;
  auto warn = Row(ControlKind::Timer, "warn", {});
  warn.interval = 20;  // due together with "tick": one wake-up runs both
  layout.controls = {tick, warn, Row(ControlKind::Label, "count", Px(0, 0, 50, 20))};
  // The box's own loop runs inside the tick, which may come while the window is still being
  // shown: it is watched and answered from a timeout, set first, once the other timer has ticked
  // a few times, or after two seconds if it does not.
  guint answer = g_timeout_add(
      20,
      [](gpointer data) -> gboolean {
        auto* w = static_cast<Watch*>(data);
        GtkWidget* box = OpenMessageBox();
        if (box == nullptr) return G_SOURCE_CONTINUE;
        if (w->start < 0) {
          w->start = w->ticks;
          w->opened = g_get_monotonic_time();
        }
        if (w->ticks < w->start + 5 && g_get_monotonic_time() - w->opened < 2 * G_USEC_PER_SEC) {
          return G_SOURCE_CONTINUE;
        }
        w->ticksWhileOpen = w->ticks - w->start;
        w->warningsWhileOpen = w->warnings;
        gtk_dialog_response(GTK_DIALOG(box), GTK_RESPONSE_OK);
        return G_SOURCE_CONTINUE;
      },
      &watch);
  Open(layout, [&](TestForm& f) {
    // Each tick shows itself: a tick that changed nothing would make its timer quiet.
    f.Get<runtime::Timer>("tick").OnTimer = [&] {
      f.Get<runtime::Label>("count").Caption(std::to_string(++watch.ticks));
    };
    f.Get<runtime::Timer>("warn").OnTimer = [&] {
      if (++watch.warnings == 1) runtime.MsgBox("Not allowed.");
    };
  });
  EXPECT_TRUE(PumpUntil([&] { return watch.warnings >= 2; }, std::chrono::seconds(10)))
      << "the handler ticks again once its box is answered";
  g_source_remove(answer);
  EXPECT_GE(watch.ticksWhileOpen, 5) << "the other timer stopped while the box was open";
  EXPECT_EQ(watch.warningsWhileOpen, 1) << "the handler waits for its own box";
}

}  // namespace
