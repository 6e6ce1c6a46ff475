// Keeps C++ exceptions from unwinding through GTK's C frames: every callback runs guarded.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace desktop {

// Runs a callback body. An exception that reaches here is a defect: it is reported on stderr and
// the program aborts, rather than unwinding through C code that cannot cope with it.
template <class F>
auto Guarded(const char* where, F&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "velvetden: unexpected exception in %s: %s\n", where, error.what());
  } catch (...) {
    std::fprintf(stderr, "velvetden: unexpected exception in %s\n", where);
  }
  std::abort();
}

}  // namespace desktop
