// A test window with one web view, and the loopback site with what its pages reported.
#pragma once

#include <gtest/gtest.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app_support.h"
#include "desktop/desktop_face.h"
#include "desktop_support.h"

namespace desktop_test {

using std::chrono::milliseconds;
using std::chrono::seconds;

// One shown window holding a 640x400 web view. The site is shared through a static pointer: it is
// created before a suite's first test and deleted after its last.
class OneViewTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { site_ = new Site; }
  static void TearDownTestSuite() {
    delete site_;
    site_ = nullptr;
  }

  void SetUp() override {
    runtime::FormLayout layout;
    layout.className = "policy";
    layout.caption = "policy";
    layout.clientWidth = 640 * 15;
    layout.clientHeight = 400 * 15;
    layout.controls = {Row(runtime::ControlKind::WebBrowser, "view", Px(0, 0, 640, 400))};
    // The view's followsZoom comes from chatView_, so a derived fixture must set chatView_ in its
    // constructor, before SetUp runs.
    layout.controls.front().followsZoom = chatView_;
    form_ = std::make_unique<TestForm>(runtime, std::move(layout));
    form_->Show();
    ASSERT_TRUE(WaitShown(face.WindowWidget(*form_)));
    // Counts every failed load into failedLoads. The handler returns FALSE, so other handlers and
    // the default handling still run. Its id is kept for TearDown.
    failures_ = g_signal_connect_data(Widget(), "load-failed",
                                      G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, gchar*,
                                                     GError*, gpointer count) -> gboolean {
                                        ++*static_cast<int*>(count);
                                        return FALSE;
                                      }),
                                      &failedLoads, nullptr, GConnectFlags{});
  }
  void TearDown() override {
    // The handler is disconnected before form_.reset(), because after that Widget() would reach a
    // view that is gone.
    g_signal_handler_disconnect(Widget(), failures_);
    form_.reset();
  }

  runtime::WebBrowser& View() { return form_->Get<runtime::WebBrowser>("view"); }
  GtkWidget* ViewWidget() { return face.InnerWidget(View()); }
  WebKitWebView* Widget() { return WEBKIT_WEB_VIEW(ViewWidget()); }

  // Loads a page of the site as the client would, and waits until it is there.
  void Load(const std::string& address) {
    View().Navigate(address);
    // Waits for both the address and the end of loading, since the location can change before the
    // page is loaded.
    ASSERT_TRUE(PumpUntil([&] {
      return View().LocationURL() == address && !webkit_web_view_is_loading(Widget());
    })) << address;
  }

  // The outcomes the site's pages reported since a mark in the request log: what -> outcome.
  std::map<std::string, std::string> Reports(std::size_t since = 0) const {
    std::map<std::string, std::string> reports;
    const std::string prefix = "GET /hostile/report?";
    std::vector<std::string> lines = site_->Requests();
    for (std::size_t i = since; i < lines.size(); ++i) {
      // Only lines that start with the prefix count. A later report of the same kind overwrites an
      // earlier one, so the latest wins. A query without '=' is skipped, and the outcome keeps its
      // URL escapes.
      if (lines[i].rfind(prefix, 0) != 0) continue;
      std::string query = lines[i].substr(prefix.size());
      auto equals = query.find('=');
      if (equals != std::string::npos) reports[query.substr(0, equals)] = query.substr(equals + 1);
    }
    return reports;
  }
  bool AwaitReport(const std::string& what, const std::string& outcome, std::size_t since = 0,
                   milliseconds limit = seconds(10)) {
    // Reports are read again on each poll, since the site logs requests as the page makes them.
    return PumpUntil([&] { return Reports(since)[what] == outcome; }, limit);
  }
  // A mark is the count of logged requests so far. Passed as since, it keeps Reports to later
  // requests.
  std::size_t Mark() const { return site_->Requests().size(); }
  bool Requested(const std::string& pathStart) const {
    std::vector<std::string> lines = site_->Requests();
    return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
      // The space before the path matches it right after the method, so a path start also matches
      // a longer path or a query.
      return line.find(" " + pathStart) != std::string::npos;
    });
  }

  // Whether the view is a chat view (one that follows the page zoom), else the donation view.
  bool chatView_ = false;
  desktop::DesktopFace& face = TheFace();
  // Declared after face so that face is bound before runtime reads face.Faces().
  runtime::Runtime runtime{face.Faces(), "One View Test"};
  std::unique_ptr<TestForm> form_;
  int failedLoads = 0;
  gulong failures_ = 0;
  inline static Site* site_ = nullptr;
};

}  // namespace desktop_test
