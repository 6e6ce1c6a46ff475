// The web views' rules on virtual time, without a display: where addresses go, the pace of
// outside starts, dialogs in a loop.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "clock.h"
#include "web_rules.h"

namespace desktop {
namespace {

using namespace std::chrono_literals;

TEST(AddressRoutes, EachSchemeGoesItsWay) {
  using R = AddressRoute;
  struct Case {
    const char* uri;
    R inView;
    R newWindow;
  };
  const Case cases[] = {
      {"http://chat.test/", R::Show, R::Browser},
      {"HTTPS://chat.test/room", R::Show, R::Browser},
      {"about:blank", R::Show, R::Drop},
      {"data:text/html,<p>hi</p>", R::Show, R::Drop},
      {"blob:https://chat.test/0f3c", R::Show, R::Drop},
      {"file:///etc/passwd", R::ClientOnly, R::Drop},
      {"FILE:///tmp/x", R::ClientOnly, R::Drop},
      {"javascript:alert(1)", R::Drop, R::Drop},
      {"JavaScript:alert(1)", R::Drop, R::Drop},
      {"vbscript:msgbox(1)", R::Drop, R::Drop},
      {"mailto:someone@chat.test", R::SchemeHandler, R::SchemeHandler},
      {"tel:+15550100", R::SchemeHandler, R::SchemeHandler},
      {"irc+ssl://chat.test/room", R::SchemeHandler, R::SchemeHandler},
      // No scheme at all, or not a valid one: nowhere.
      {"", R::Drop, R::Drop},
      {"chat.test/room", R::Drop, R::Drop},
      {"/room", R::Drop, R::Drop},
      {"1http://chat.test/", R::Drop, R::Drop},
      {" http://chat.test/", R::Drop, R::Drop},
      {":nothing", R::Drop, R::Drop},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RouteOf(c.uri, false), c.inView) << c.uri;
    EXPECT_EQ(RouteOf(c.uri, true), c.newWindow) << c.uri << " in a new window";
  }
}

TEST(OutsideStartPace, OneStartASecondAndARefusalDoesNotPushTheNextBack) {
  VirtualClock clock;
  OutsideStartPace pace(clock);
  const Instant start = clock.Now();
  struct Attempt {
    std::chrono::milliseconds at;
    bool allowed;
  };
  const Attempt attempts[] = {{0ms, true},     {1ms, false},    {999ms, false}, {1000ms, true},
                              {1500ms, false}, {1999ms, false}, {2000ms, true}, {9000ms, true}};
  for (const Attempt& a : attempts) {
    clock.Advance(start + a.at - clock.Now());
    const bool allowed = pace.Allows();
    EXPECT_EQ(allowed, a.allowed) << "at " << a.at.count() << " ms";
    if (allowed) pace.Started();
  }
}

TEST(DialogLoop, DialogsBackToBackAreSilencedUntilTheNextPage) {
  struct Case {
    const char* name;
    std::vector<std::chrono::milliseconds> gaps;  // from each close to the next dialog
    int firstRefused;                             // 0-based; -1: none
  };
  const Case cases[] = {
      {"three back to back, the fourth is one too many", {500ms, 500ms, 500ms, 500ms}, 3},
      {"at once", {0ms, 0ms, 0ms, 0ms, 0ms}, 3},
      {"just under the gap", {999ms, 999ms, 999ms}, 3},
      {"a full gap starts the count afresh", {500ms, 500ms, 1000ms, 500ms, 500ms}, -1},
      {"a user who takes their time", {5s, 3s, 2s, 1s, 4s, 6s}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock clock;
    DialogLoop loop(clock);
    ASSERT_TRUE(loop.MayShow());  // the first
    int refused = -1;
    for (std::size_t i = 0; i < c.gaps.size() && refused < 0; ++i) {
      loop.Closed();
      clock.Advance(c.gaps[i]);
      if (!loop.MayShow()) refused = static_cast<int>(i) + 1;
    }
    EXPECT_EQ(refused, c.firstRefused);
    if (refused < 0) continue;
    // Silenced for the rest of the page, however long it waits.
    clock.Advance(std::chrono::minutes(5));
    EXPECT_TRUE(loop.Silenced());
    EXPECT_FALSE(loop.MayShow());
    // A new page starts afresh.
    loop.Reset();
    EXPECT_FALSE(loop.Silenced());
    EXPECT_TRUE(loop.MayShow());
  }
}

}  // namespace
}  // namespace desktop
