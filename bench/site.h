// The loopback site, logging every request.
#pragma once

#include <signal.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "child.h"
#include "proc.h"
#include "wait.h"

namespace bench {

class Site {
 public:
  // root: the folder of pages served; name: what the request log is called in the folder.
  Site(const std::string& folder, const std::string& root, const std::string& name) {
    const std::string base = SITE_BASE;
    auto colon = base.rfind(':');
    if (base.rfind("http://", 0) != 0 || colon == std::string::npos || colon < 7) {
      throw std::runtime_error("the client was built for " + base +
                               "; the benchmark needs a plain http loopback address with a port");
    }
    log_ = folder + "/" + name + ".log";
    std::string portFile = folder + "/" + name + ".port";
    pid_ = Spawn({SITE_SERVER, "--root", root, "--port", base.substr(colon + 1), "--log", log_,
                  "--port-file", portFile},
                 "/dev/null");
    // The port file marks the server as ready; the wait also ends if the server dies, so life is
    // checked again after it.
    if (!WaitFor([&] { return access(portFile.c_str(), F_OK) == 0 || !Alive(pid_); },
                 seconds(10)) ||
        !Alive(pid_)) {
      throw std::runtime_error("the loopback site did not start on " + base + " (port busy?)");
    }
  }
  ~Site() {
    // Stops the server and reaps it so no zombie is left.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  Site(const Site&) = delete;
  Site& operator=(const Site&) = delete;

  // Reads the whole log on each call and counts only lines equal to requestLine in full.
  int Count(const std::string& requestLine) const {
    std::istringstream in(Slurp(log_));
    int count = 0;
    for (std::string line; std::getline(in, line);) count += line == requestLine ? 1 : 0;
    return count;
  }
  // True as soon as the count passes than, false if limit passes first.
  bool WaitForMore(const std::string& requestLine, int than, milliseconds limit) const {
    return WaitFor([&] { return Count(requestLine) > than; }, limit);
  }

 private:
  std::string log_;
  pid_t pid_ = -1;
};

const char* const kRoomRequest = "GET /westside/";

inline std::string RoomAddress() {
  return std::string(SITE_BASE) + "/westside/";
}

}  // namespace bench
