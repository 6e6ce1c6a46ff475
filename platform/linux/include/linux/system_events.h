// What the desktop tells about the computer that a program waiting on the network cares for: the
// network coming back, and the computer waking from sleep. Each watch calls its callback on the
// main context and costs nothing while nothing happens (no polling).
#pragma once

#include <functional>
#include <memory>

namespace linux_platform {

// The network back: GIO's network monitor reports it available after it was not.
class NetworkWatch {
 public:
  explicit NetworkWatch(std::function<void()> onBack);
  ~NetworkWatch();
  NetworkWatch(const NetworkWatch&) = delete;
  NetworkWatch& operator=(const NetworkWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// The computer awake again: logind's PrepareForSleep(false) on the system bus. Without a system
// bus it never calls, and says so in one reported line; without logind it never calls.
class WakeWatch {
 public:
  explicit WakeWatch(std::function<void()> onWoke);
  ~WakeWatch();
  WakeWatch(const WakeWatch&) = delete;
  WakeWatch& operator=(const WakeWatch&) = delete;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace linux_platform
