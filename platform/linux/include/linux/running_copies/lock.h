// The lock copies that start at the same moment take turns with.
#pragma once

#include <chrono>
#include <string>

namespace linux_platform {

// An exclusive lock on a file, held from construction to destruction: one copy at a time looks
// for others and publishes itself. Waits at most `wait` for it; Held() tells whether it came.
class StartLock {
 public:
  StartLock(const std::string& path, std::chrono::milliseconds wait);
  ~StartLock();
  StartLock(const StartLock&) = delete;
  StartLock& operator=(const StartLock&) = delete;

  bool Held() const { return held_; }

 private:
  int fd_ = -1;
  bool held_ = false;
};

}  // namespace linux_platform
