// Keeps C++ exceptions from unwinding through GTK's C frames: every callback runs guarded.
#pragma once

#include <cstdlib>
#include <exception>
#include <string>

#include "report/report.h"

namespace desktop {

// Runs a callback body. An exception that reaches here is a defect: it is reported and
// the program aborts, rather than unwinding through C code that cannot cope with it.
template <class F>
auto Guarded(const char* where, F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& error) {
    report::Error(std::string("unexpected exception in ") + where + ": " + error.what());
  } catch (...) {
    report::Error(std::string("unexpected exception in ") + where);
  }
  std::abort();
}

}  // namespace desktop
