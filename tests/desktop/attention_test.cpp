// A page of the chat site calls for the user: its notifications on the desktop are paced and
// replace each other, and while the user is in another program the page's window asks for
// attention and the launcher counts the calls, until the user is back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#include "notification_service.h"
#include "report/report.h"
#include "view_fixture.h"

// Last: X11's macros (None, Bool, ...) clash with the names of the headers above.
#include <X11/Xutil.h>
#include <gdk/gdkx.h>

namespace {

using namespace desktop_test;

using AttentionTest = OneViewTest;

// The notifications a page may show in a second, at most.
constexpr int kPerSecond = 3;

// Whether a window asks the window manager for the user's attention.
bool Urgent(unsigned long xid) {
  XWMHints* hints = XGetWMHints(GDK_DISPLAY_XDISPLAY(gdk_display_get_default()), xid);
  if (hints == nullptr) return false;
  const bool urgent = (hints->flags & XUrgencyHint) != 0;
  XFree(hints);
  return urgent;
}

// What the program tells the desktop's launcher: the count of calls and whether it shows.
class LauncherWatch {
 public:
  LauncherWatch() {
    gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    bus_ = g_dbus_connection_new_for_address_sync(
        address,
        static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                          G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, nullptr, nullptr);
    g_free(address);
    subscription_ = g_dbus_connection_signal_subscribe(
        bus_, nullptr, "com.canonical.Unity.LauncherEntry", "Update", nullptr, nullptr,
        G_DBUS_SIGNAL_FLAGS_NONE, OnUpdate, this, nullptr);
  }
  ~LauncherWatch() {
    g_dbus_connection_signal_unsubscribe(bus_, subscription_);
    g_object_unref(bus_);
  }
  LauncherWatch(const LauncherWatch&) = delete;
  LauncherWatch& operator=(const LauncherWatch&) = delete;

  struct Update {
    std::string app;
    gint64 count;
    bool visible;
    bool operator==(const Update&) const = default;
  };
  std::vector<Update> updates;

 private:
  static void OnUpdate(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                       GVariant* parameters, gpointer self) {
    if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv})"))) return;
    const gchar* app = nullptr;
    GVariant* properties = nullptr;
    g_variant_get(parameters, "(&s@a{sv})", &app, &properties);
    Update update{app, -1, false};
    g_variant_lookup(properties, "count", "x", &update.count);
    gboolean visible = FALSE;
    g_variant_lookup(properties, "count-visible", "b", &visible);
    update.visible = visible != FALSE;
    g_variant_unref(properties);
    static_cast<LauncherWatch*>(self)->updates.push_back(update);
  }
  GDBusConnection* bus_;
  guint subscription_;
};

// Every notification a page shows, watched without keeping it alive: how many are still alive.
class NotificationCensus {
 public:
  NotificationCensus()
      : signal_(g_signal_lookup("show-notification", WEBKIT_TYPE_WEB_VIEW)),
        hook_(g_signal_add_emission_hook(signal_, 0, OnShown, this, nullptr)) {}
  ~NotificationCensus() {
    g_signal_remove_emission_hook(signal_, hook_);
    for (GWeakRef& ref : refs_) g_weak_ref_clear(&ref);
  }
  NotificationCensus(const NotificationCensus&) = delete;
  NotificationCensus& operator=(const NotificationCensus&) = delete;

  std::size_t Shown() const { return refs_.size(); }
  std::size_t Alive() {
    std::size_t alive = 0;
    for (GWeakRef& ref : refs_) {
      if (GObject* object = static_cast<GObject*>(g_weak_ref_get(&ref))) {
        ++alive;
        g_object_unref(object);
      }
    }
    return alive;
  }

 private:
  static gboolean OnShown(GSignalInvocationHint*, guint count, const GValue* values,
                          gpointer self) {
    if (count < 2) return TRUE;
    auto* census = static_cast<NotificationCensus*>(self);
    g_weak_ref_init(&census->refs_.emplace_back(), g_value_get_object(&values[1]));
    return TRUE;
  }
  guint signal_;
  gulong hook_;
  std::deque<GWeakRef> refs_;  // a GWeakRef must not move
};

TEST_F(AttentionTest, AFloodIsPacedAndKeepsOneNotificationOnTheDesktopUntilThePageIsLeft) {
  NotificationService service(OutputDir() + "/flood-" + std::to_string(getpid()));
  ASSERT_TRUE(service.Ready()) << "the fake notification service did not start";
  report::Capture reports;
  NotificationCensus census;
  const std::size_t mark = Mark();
  const auto start = std::chrono::steady_clock::now();
  View().Navigate(SiteBase() + "/hostile/notify-flood.html");
  ASSERT_TRUE(AwaitReport("flood", "done", mark, seconds(60)));
  // The service's answers are in once a call arrives that replaces the first.
  ASSERT_TRUE(PumpUntil([&] { return service.Notifies().size() >= 2; }));
  const double spent =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_GE(std::stoi(Reports(mark)["sent"]), 1000) << "the page did not flood";

  const auto calls = service.Notifies();
  EXPECT_LE(calls.size(), static_cast<std::size_t>(kPerSecond * (spent + 1)))
      << calls.size() << " notifications in " << spent << " s";
  for (std::size_t i = 1; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i].replaces, calls[0].id) << "call " << i << " did not replace the first";
  }
  // The client keeps what it still shows, and lets every other notification go.
  EXPECT_GE(census.Shown(), 1000u);
  EXPECT_TRUE(PumpUntil([&] { return census.Alive() <= 2; }))
      << census.Alive() << " of " << census.Shown() << " notifications still alive";
  const auto texts = reports.Texts();
  EXPECT_EQ(std::count_if(texts.begin(), texts.end(),
                          [](const std::string& text) {
                            return text.find("faster than") != std::string::npos;
                          }),
            1)
      << "the drops are reported once a page";

  // Leaving the page takes its notification off the desktop.
  Load(SiteBase() + "/rooms.html");
  EXPECT_TRUE(PumpUntil([&] {
    const auto closed = service.Closed();
    return std::find(closed.begin(), closed.end(), calls[0].id) != closed.end();
  }));
}

TEST_F(AttentionTest, ACallWhileTheUserIsElsewhereAsksForAttentionUntilTheUserIsBack) {
  NotificationService service(OutputDir() + "/attention-" + std::to_string(getpid()));
  ASSERT_TRUE(service.Ready()) << "the fake notification service did not start";
  LauncherWatch launcher;
  GtkWidget* top = face.WindowWidget(*form_);
  const unsigned long window = XidOf(top);
  const std::string page = SiteBase() + "/hostile/notify.html";

  // The user is in the program: a call asks for nothing.
  gtk_window_present(GTK_WINDOW(top));
  ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == window; }));
  Load(page);
  ASSERT_TRUE(PumpUntil([&] { return service.Notifies().size() == 1; }));
  EXPECT_FALSE(Urgent(window));
  EXPECT_TRUE(launcher.updates.empty());

  // The user works in another program's window.
  GtkWidget* other = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(other), "another program");
  gtk_window_set_default_size(GTK_WINDOW(other), 300, 200);
  gtk_widget_show(other);
  ASSERT_TRUE(WaitShown(other));
  gtk_window_present(GTK_WINDOW(other));
  ASSERT_TRUE(PumpUntil([&] { return ActiveWindow() == XidOf(other); }));

  Load(page + "?again");
  ASSERT_TRUE(PumpUntil([&] { return service.Notifies().size() == 2; }));
  EXPECT_TRUE(PumpUntil([&] { return Urgent(window); })) << "the window did not ask for attention";
  EXPECT_TRUE(PumpUntil([&] { return !launcher.updates.empty(); }));
  EXPECT_EQ(launcher.updates,
            (std::vector<LauncherWatch::Update>{{"application://velvetden.desktop", 1, true}}));

  // The user clicks the notification: its window comes forward, and the calls have been seen.
  service.Activate(service.Notifies().back().id);
  EXPECT_TRUE(PumpUntil([&] { return ActiveWindow() == window; }))
      << "the window of the notification did not take the focus";
  EXPECT_TRUE(PumpUntil([&] { return !Urgent(window) && launcher.updates.size() == 2; }));
  EXPECT_EQ(launcher.updates.back(),
            (LauncherWatch::Update{"application://velvetden.desktop", 0, false}));
  gtk_widget_destroy(other);
}

}  // namespace
