// How often other copies may have this one's window restored or brought forward.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>

namespace linux_platform {

// Each process a few times at once and then a few times a second, and all of them together (they
// all run as this user) somewhat more. Requests beyond that are dropped; a copy that starts asks
// twice.
inline constexpr double kRequestBurst = 4;
inline constexpr double kRequestsPerSecond = 2;
inline constexpr double kAllRequestBurst = 20;
inline constexpr double kAllRequestsPerSecond = 4;
// Peers whose allowance is remembered; beyond that the fullest allowances are forgotten.
inline constexpr std::size_t kMaxPeersTracked = 64;

// What each peer process, and all of them together, may still ask for: so many requests at once,
// refilled at a steady rate up to that many again. Time comes from `now`, so that the rules can be
// followed on a clock of the caller's.
class RequestLimits {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  using Now = std::function<TimePoint()>;
  static TimePoint SteadyNow() { return std::chrono::steady_clock::now(); }

  explicit RequestLimits(Now now = SteadyNow);

  // Whether a peer could have a request served now.
  bool Allows(long pid);
  // Counts a request against the peer's allowance and the common one; false when either is spent.
  bool Take(long pid);
  // Peers whose allowance is remembered.
  std::size_t PeersTracked() const { return peers_.size(); }

 private:
  struct Allowance {
    double tokens = 0;
    TimePoint updated;
    void Refill(double burst, double perSecond, TimePoint now);
  };
  Allowance& Peer(long pid, TimePoint now);
  void Forget(TimePoint now);

  Now now_;
  Allowance all_;
  std::map<long, Allowance> peers_;
};

}  // namespace linux_platform
