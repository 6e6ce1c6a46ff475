// The allowances of requests between copies, on a clock the test turns.
#include <gtest/gtest.h>

#include "linux/running_copies/rate_limiter.h"

namespace {

using linux_platform::RequestLimits;
using std::chrono::milliseconds;

// A steady clock that moves only when told.
class VirtualClock {
 public:
  RequestLimits::Now Now() {
    return [this] { return now_; };
  }
  void Advance(milliseconds span) { now_ += span; }

 private:
  RequestLimits::TimePoint now_{std::chrono::hours(1000)};
};

// How many requests in a row a peer has served before the first is refused.
int Served(RequestLimits& limits, long pid, int tries = 100) {
  int served = 0;
  while (served < tries && limits.Take(pid)) ++served;
  return served;
}

TEST(RunningCopiesLimits, APeerHasItsBurstThenItsRate) {
  VirtualClock clock;
  RequestLimits limits(clock.Now());
  EXPECT_TRUE(limits.Allows(1));
  EXPECT_EQ(Served(limits, 1), static_cast<int>(linux_platform::kRequestBurst));
  EXPECT_FALSE(limits.Allows(1));
  // Refilled at its rate: one request per half second, however the time is cut.
  clock.Advance(milliseconds(400));
  EXPECT_FALSE(limits.Take(1));
  clock.Advance(milliseconds(200));
  EXPECT_TRUE(limits.Take(1));
  EXPECT_FALSE(limits.Take(1));
  // Never more than the burst, however long it waited.
  clock.Advance(std::chrono::hours(1));
  EXPECT_EQ(Served(limits, 1), static_cast<int>(linux_platform::kRequestBurst));
  // Allows asks without spending.
  clock.Advance(milliseconds(500));
  EXPECT_TRUE(limits.Allows(1));
  EXPECT_TRUE(limits.Allows(1));
  EXPECT_TRUE(limits.Take(1));
  EXPECT_FALSE(limits.Allows(1));
}

TEST(RunningCopiesLimits, EachPeerHasItsOwnAllowanceAndAllShareOne) {
  VirtualClock clock;
  RequestLimits limits(clock.Now());
  EXPECT_EQ(Served(limits, 1), 4);
  EXPECT_EQ(Served(limits, 2), 4) << "one peer's spent allowance held back another";
  // Five peers spend what all of them together may ask at once.
  EXPECT_EQ(Served(limits, 3) + Served(limits, 4) + Served(limits, 5), 12);
  EXPECT_FALSE(limits.Allows(6)) << "a fresh peer went past the allowance of all";
  // The allowance of all refills at its own rate: four a second among them.
  clock.Advance(milliseconds(250));
  EXPECT_TRUE(limits.Take(7));
  EXPECT_FALSE(limits.Take(8));
  clock.Advance(milliseconds(1000));
  EXPECT_EQ(Served(limits, 9) + Served(limits, 10), 4);
}

TEST(RunningCopiesLimits, ManyPeersAreForgottenWithoutFreeingTheOnesThatAsked) {
  VirtualClock clock;
  RequestLimits limits(clock.Now());
  EXPECT_EQ(Served(limits, 1), 4);
  // Peers that only asked whether they may are remembered full, and forgotten first.
  for (long pid = 100; pid < 100 + 2 * static_cast<long>(linux_platform::kMaxPeersTracked); ++pid) {
    EXPECT_TRUE(limits.Allows(pid));
  }
  EXPECT_LE(limits.PeersTracked(), linux_platform::kMaxPeersTracked);
  EXPECT_FALSE(limits.Allows(1)) << "a peer that spent its allowance was forgotten";
}

}  // namespace
