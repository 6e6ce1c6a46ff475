// The start lock: flock on a file in the meeting folder.
#include "linux/running_copies/lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

namespace linux_platform {

StartLock::StartLock(const std::string& path, std::chrono::milliseconds wait) {
  fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  const auto deadline = std::chrono::steady_clock::now() + wait;
  while (fd_ >= 0) {
    if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
      held_ = true;
      break;
    }
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

StartLock::~StartLock() {
  if (fd_ >= 0) close(fd_);  // releases the lock
}

}  // namespace linux_platform
