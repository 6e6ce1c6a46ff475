// The chat view comes back by itself, on the real window with its navigation guard: a site that
// is down at the start or goes down is tried again with growing waits until it answers, at once
// when the network comes back or the computer wakes, and a load that hangs counts as failed. The
// desktop's news come from stand-ins on a private system bus: a network manager whose state the
// test switches (GIO's network monitor is told to ask it) and a login manager that says the
// computer woke.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app_support.h"
#include "box_watch.h"
#include "desktop/desktop_face.h"
#include "desktop_support.h"
#include "forms/config.h"
#include "forms/project.h"
#include "program_in_process.h"
#include "report/report.h"
#include "web_support.h"

namespace {

using namespace desktop_test;
using std::chrono::milliseconds;
using std::chrono::seconds;

constexpr const char* kNetworkIntrospection = R"(
<node>
  <interface name="org.freedesktop.NetworkManager">
    <property name="State" type="u" access="read"/>
    <property name="Connectivity" type="u" access="read"/>
    <property name="Metered" type="u" access="read"/>
  </interface>
</node>)";
constexpr const char* kNetworkPath = "/org/freedesktop/NetworkManager";
constexpr const char* kNetworkInterface = "org.freedesktop.NetworkManager";
// The network manager's numbers for "connected, the internet reachable" and "disconnected".
constexpr guint32 kConnectedGlobal = 70, kDisconnected = 20;
constexpr guint32 kFullConnectivity = 4, kNoConnectivity = 1;

// A bus daemon of the test's own as the system bus, with a network manager and a login manager
// on it, served from a thread of their own: the program asks the network manager synchronously
// from its main thread.
class FakeSystemBus {
 public:
  explicit FakeSystemBus(const std::string& folder)
      : address_("unix:path=" + folder + "/system_bus_socket"),
        daemon_("/usr/bin/dbus-daemon",
                {"--session", "--nofork", "--nopidfile", "--address=" + address_},
                folder + "/system-bus.stderr") {
    thread_ = std::thread([this] { Serve(); });
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, seconds(10), [this] { return done_; });
  }
  ~FakeSystemBus() {
    if (loop_ != nullptr) g_main_loop_quit(loop_);
    thread_.join();
  }
  FakeSystemBus(const FakeSystemBus&) = delete;
  FakeSystemBus& operator=(const FakeSystemBus&) = delete;

  bool Ready() const { return ready_; }
  const std::string& Address() const { return address_; }

  // The network manager's state changes, as it tells it.
  void SetNetwork(bool up) {
    connected_ = up;
    GVariantBuilder changed;
    g_variant_builder_init(&changed, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&changed, "{sv}", "State", State());
    g_variant_builder_add(&changed, "{sv}", "Connectivity", Connectivity());
    Emit(kNetworkPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
         g_variant_new("(sa{sv}as)", kNetworkInterface, &changed, nullptr));
  }
  // The computer goes to sleep and wakes, as the login manager tells it.
  void SleepAndWake() {
    for (const gboolean going : {gboolean{TRUE}, gboolean{FALSE}}) {
      Emit("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep",
           g_variant_new("(b)", going));
    }
  }

 private:
  GVariant* State() const {
    return g_variant_new_uint32(connected_ ? kConnectedGlobal : kDisconnected);
  }
  GVariant* Connectivity() const {
    return g_variant_new_uint32(connected_ ? kFullConnectivity : kNoConnectivity);
  }
  void Emit(const char* path, const char* interface, const char* signal, GVariant* parameters) {
    GError* error = nullptr;
    if (!g_dbus_connection_emit_signal(bus_, nullptr, path, interface, signal, parameters,
                                       &error)) {
      ADD_FAILURE() << signal << ": " << error->message;
      g_error_free(error);
    }
  }

  static GVariant* GetProperty(GDBusConnection*, const gchar*, const gchar*, const gchar*,
                               const gchar* name, GError**, gpointer data) {
    auto* self = static_cast<FakeSystemBus*>(data);
    const std::string_view property = name;
    if (property == "State") return self->State();
    if (property == "Connectivity") return self->Connectivity();
    return g_variant_new_uint32(4);  // Metered: guessed not
  }

  bool Own(const char* name) {
    GVariant* reply = g_dbus_connection_call_sync(
        bus_, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", name, 4u), G_VARIANT_TYPE("(u)"),
        G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, nullptr);
    if (reply == nullptr) return false;
    guint32 answer = 0;
    g_variant_get(reply, "(u)", &answer);
    g_variant_unref(reply);
    return answer == 1;  // the primary owner
  }

  void Serve() {
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    bool ok = false;
    // The daemon listens once its socket is there.
    for (int i = 0; i < 200 && bus_ == nullptr; ++i) {
      bus_ = g_dbus_connection_new_for_address_sync(
          address_.c_str(),
          static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                            G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
          nullptr, nullptr, nullptr);
      if (bus_ == nullptr) g_usleep(25000);
    }
    GDBusNodeInfo* info = g_dbus_node_info_new_for_xml(kNetworkIntrospection, nullptr);
    if (bus_ != nullptr) {
      static const GDBusInterfaceVTable vtable = {nullptr, GetProperty, nullptr, {}};
      ok = g_dbus_connection_register_object(bus_, kNetworkPath, info->interfaces[0], &vtable, this,
                                             nullptr, nullptr) != 0 &&
           Own(kNetworkInterface) && Own("org.freedesktop.login1");
    }
    loop_ = g_main_loop_new(context, FALSE);
    {
      std::lock_guard lock(mutex_);
      ready_ = ok;
      done_ = true;
    }
    changed_.notify_all();
    g_main_loop_run(loop_);
    g_main_loop_unref(loop_);
    if (bus_ != nullptr) g_object_unref(bus_);
    g_dbus_node_info_unref(info);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
  }

  std::string address_;
  Started daemon_;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool done_ = false;
  std::atomic<bool> ready_{false};
  std::atomic<bool> connected_{true};
  GDBusConnection* bus_ = nullptr;
  GMainLoop* loop_ = nullptr;
};

// Every report with the moment it came, passed on to standard error.
class Reports {
 public:
  struct Line {
    gint64 at;
    std::string text;
  };
  Reports() {
    previous_ = report::SetWriter([this](report::Level level, std::string_view text) {
      lines_.push_back({g_get_monotonic_time(), std::string(text)});
      report::WriteToStandardError(level, text);
    });
  }
  ~Reports() { report::SetWriter(previous_); }
  Reports(const Reports&) = delete;
  Reports& operator=(const Reports&) = delete;

  // The lines that hold a text.
  std::vector<Line> With(const std::string& part) const {
    std::vector<Line> found;
    for (const Line& line : lines_) {
      if (line.text.find(part) != std::string::npos) found.push_back(line);
    }
    return found;
  }

 private:
  std::vector<Line> lines_;
  report::Writer previous_;
};

class Reconnect : public ::testing::Test {
 protected:
  // The site stays down until the first test starts it.
  static void SetUpTestSuite() {
    bus_ = new FakeSystemBus(OutputDir());
    ASSERT_TRUE(bus_->Ready()) << "the stand-ins on the private system bus did not start";
    setenv("DBUS_SYSTEM_BUS_ADDRESS", bus_->Address().c_str(), 1);
    setenv("GIO_USE_NETWORK_MONITOR", "networkmanager", 1);
    ASSERT_STREQ(G_OBJECT_TYPE_NAME(g_network_monitor_get_default()), "GNetworkMonitorNM")
        << "GIO's network monitor does not ask the stand-in";
    // The test ends the bus daemon before the process ends: that must not end the process.
    if (GDBusConnection* system = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, nullptr)) {
      g_dbus_connection_set_exit_on_close(system, FALSE);
      g_object_unref(system);
    }
    runtime_ = StartWithTheChatUncovered();
  }
  static void TearDownTestSuite() {
    delete runtime_;
    delete site_;
    site_ = nullptr;
    delete bus_;
  }

  void SetUp() override { ASSERT_TRUE(WaitShown(Top())); }

  runtime::Form& browser = *runtime_->Loaded("browser").front();
  runtime::WebBrowser& Chat() { return browser.Get<runtime::WebBrowser>("chat"); }
  GtkWidget* Top() { return TheFace().WindowWidget(browser); }
  WebKitWebView* ChatView() { return WEBKIT_WEB_VIEW(TheFace().InnerWidget(Chat())); }
  runtime::Timer& Guard(const char* timer) { return browser.Get<runtime::Timer>(timer); }
  std::string Title() {
    const gchar* title = webkit_web_view_get_title(ChatView());
    return title != nullptr ? title : "";
  }
  bool ShowsHome() {
    return Chat().LocationURL() == velvetden::site::Home() &&
           !webkit_web_view_is_loading(ChatView()) && Title() == "VelvetDen";
  }
  bool ShowsOwnPage(const std::string& address) {
    return Chat().LocationURL() == address && Title() == "The page could not be loaded";
  }
  void SiteUp() {
    if (site_ == nullptr) site_ = new Site;
  }
  void SiteDown() {
    delete site_;
    site_ = nullptr;
  }
  // The chat view at home, the site up.
  void GoHome() {
    SiteUp();
    Chat().Navigate(velvetden::site::Home());
    ASSERT_TRUE(PumpUntil([&] { return ShowsHome(); })) << Chat().LocationURL();
  }
  // With the site down, the client asks for home; the view fails as often as told.
  std::vector<Reports::Line> HomeFails(const Reports& reports, std::size_t times) {
    SiteDown();
    Chat().Navigate(velvetden::site::Home());
    const std::string failure = "chat could not load " + velvetden::site::Home();
    EXPECT_TRUE(PumpUntil([&] { return reports.With(failure).size() >= times; }, seconds(30)));
    return reports.With(failure);
  }
  static gint64 Ms(gint64 from, gint64 to) { return (to - from) / 1000; }

  static FakeSystemBus* bus_;
  static Site* site_;
  static runtime::Runtime* runtime_;
};

FakeSystemBus* Reconnect::bus_ = nullptr;
Site* Reconnect::site_ = nullptr;
runtime::Runtime* Reconnect::runtime_ = nullptr;

TEST_F(Reconnect, ASiteThatIsDownFromTheStartComesUpInTheWindowOnceItAnswers) {
  ASSERT_EQ(site_, nullptr) << "runs first, before any test starts the site";
  // The first room the user chooses, in the view's first web process.
  Chat().Navigate(velvetden::site::Home());
  ASSERT_TRUE(PumpUntil([&] { return ShowsOwnPage(velvetden::site::Home()); }, seconds(20)))
      << Chat().LocationURL() << " " << Title();
  SiteUp();
  EXPECT_TRUE(PumpUntil([&] { return ShowsHome(); }, seconds(20))) << Title();
}

TEST_F(Reconnect, ASiteThatWentDownIsTriedAgainWithGrowingWaitsUntilItAnswers) {
  GoHome();
  BoxWatch boxes;
  AddressWatch addresses(Chat());
  Reports reports;
  const std::vector<Reports::Line> failures = HomeFails(reports, 3);
  ASSERT_GE(failures.size(), 3u);
  // The client's page says when the next try comes; the tries keep to it.
  const char* waits[] = {"(next try in 2 s)", "(next try in 4 s)", "(next try in 8 s)"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NE(failures[i].text.find(waits[i]), std::string::npos) << failures[i].text;
  }
  const gint64 firstWait = Ms(failures[0].at, failures[1].at);
  const gint64 secondWait = Ms(failures[1].at, failures[2].at);
  EXPECT_GE(firstWait, 1900);
  EXPECT_LT(firstWait, 3500);
  EXPECT_GE(secondWait, 3900);
  EXPECT_LT(secondWait, 5500);

  SiteUp();
  ASSERT_TRUE(PumpUntil([&] { return ShowsHome(); }, seconds(15)));
  // Not before its time: the site was back long before.
  EXPECT_GE(Ms(failures[2].at, g_get_monotonic_time()), 7900);
  // The guard saw the chat's address all along, and said nothing.
  EXPECT_EQ(addresses.seen, std::vector<std::string>{velvetden::site::Home()});
  EXPECT_TRUE(boxes.seen.empty()) << boxes.seen.front().text;
}

TEST_F(Reconnect, TheNetworkBackAndAWakeUpTryAWaitingViewAtOnceAndLeaveAShownPageAlone) {
  struct Case {
    const char* name;
    std::function<void()> news;
  };
  const Case cases[] = {
      {"the network back",
       [] {
         bus_->SetNetwork(false);
         bus_->SetNetwork(true);
       }},
      {"a wake-up", [] { bus_->SleepAndWake(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GoHome();
    Reports reports;
    // Two failures: the next try is 4 s away.
    const std::vector<Reports::Line> failures = HomeFails(reports, 2);
    ASSERT_GE(failures.size(), 2u);
    SiteUp();
    const int homes = site_->Count("GET /");
    c.news();
    const gint64 told = g_get_monotonic_time();
    ASSERT_TRUE(PumpUntil([&] { return site_->Count("GET /") > homes; }, seconds(6)));
    EXPECT_LT(Ms(told, g_get_monotonic_time()), 2000) << "ms from the news to the next try";
    EXPECT_LT(Ms(failures[1].at, g_get_monotonic_time()), 3500) << "the try was not at once";
    ASSERT_TRUE(PumpUntil([&] { return ShowsHome(); }));

    // The page is shown: the news again must not reload it. Nothing to wait for.
    const int shown = site_->Count("GET /");
    c.news();
    Pump(milliseconds(1500));
    EXPECT_EQ(site_->Count("GET /"), shown) << "a shown page was loaded again";
    EXPECT_TRUE(ShowsHome());
  }
}

TEST_F(Reconnect, ALoadThatNeitherCommitsNorFailsCountsAsFailedAfterThirtySeconds) {
  GoHome();
  // The guard would send the view home from an address it does not know: it rests meanwhile.
  Guard("Timer4").Enabled(false);
  Guard("Timer3").Enabled(false);
  Reports reports;
  const std::string stalled = velvetden::SiteBase() + "/stall";
  Chat().Navigate(stalled);
  ASSERT_TRUE(site_->WaitFor("GET /stall"));
  const gint64 asked = g_get_monotonic_time();
  ASSERT_TRUE(PumpUntil([&] { return ShowsOwnPage(stalled); }, seconds(45))) << Title();
  EXPECT_GE(Ms(asked, g_get_monotonic_time()), 29000) << "ms until the load counted as failed";
  const std::vector<Reports::Line> failures = reports.With("chat could not load " + stalled);
  ASSERT_FALSE(failures.empty());
  EXPECT_NE(failures.front().text.find("No answer within 30 seconds"), std::string::npos)
      << failures.front().text;
  GoHome();
  Guard("Timer4").Enabled(true);
}

}  // namespace
