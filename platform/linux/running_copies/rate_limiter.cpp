// The allowances of requests between copies.
#include "linux/running_copies/rate_limiter.h"

#include <algorithm>
#include <utility>

namespace linux_platform {

void RequestLimits::Allowance::Refill(double burst, double perSecond, TimePoint now) {
  // Elapsed seconds since the last refill; a clock reading earlier than `updated` adds nothing.
  const double seconds = std::chrono::duration<double>(now - updated).count();
  // The cap keeps an idle allowance from saving up more than one burst: for example, 0.5 tokens
  // with 2 seconds passed at 1 per second gives min(burst, 2.5).
  tokens = std::min(burst, tokens + std::max(seconds, 0.0) * perSecond);
  updated = now;
}

// `now_` is read here to stamp the shared allowance, which starts full.
RequestLimits::RequestLimits(Now now) : now_(std::move(now)), all_{kAllRequestBurst, now_()} {}

bool RequestLimits::Allows(long pid) {
  const TimePoint now = now_();
  all_.Refill(kAllRequestBurst, kAllRequestsPerSecond, now);
  // Both the shared allowance and the peer's must hold a whole token; nothing is spent here, so
  // the server can check a peer at accept time without cost.
  return all_.tokens >= 1 && Peer(pid, now).tokens >= 1;
}

bool RequestLimits::Take(long pid) {
  if (!Allows(pid)) return false;
  all_.tokens -= 1;
  // Peer() has just created or refilled this entry, so operator[] finds it rather than adding one.
  peers_[pid].tokens -= 1;
  return true;
}

RequestLimits::Allowance& RequestLimits::Peer(long pid, TimePoint now) {
  auto it = peers_.find(pid);
  if (it == peers_.end()) {
    // Room is made before adding, so the map stays within kMaxPeersTracked entries.
    if (peers_.size() >= kMaxPeersTracked) Forget(now);
    it = peers_.emplace(pid, Allowance{kRequestBurst, now}).first;
  }
  it->second.Refill(kRequestBurst, kRequestsPerSecond, now);
  return it->second;
}

// A peer whose allowance has filled up again is no different from one never seen; when none has,
// the fullest goes.
void RequestLimits::Forget(TimePoint now) {
  auto fullest = peers_.end();
  for (auto it = peers_.begin(); it != peers_.end();) {
    it->second.Refill(kRequestBurst, kRequestsPerSecond, now);
    if (it->second.tokens >= kRequestBurst) {
      it = peers_.erase(it);
      continue;
    }
    if (fullest == peers_.end() || it->second.tokens > fullest->second.tokens) fullest = it;
    ++it;
  }
  // Forget evicts only while the map is still at the cap after dropping full peers.
  if (peers_.size() >= kMaxPeersTracked && fullest != peers_.end()) peers_.erase(fullest);
}

}  // namespace linux_platform
