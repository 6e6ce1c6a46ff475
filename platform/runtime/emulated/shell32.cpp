// Starting a program as the shell's "open" does, through the desktop.
#include "runtime/emulated/shell32.h"

#include "runtime/runtime.h"

namespace shell32 {

std::intptr_t ShellExecuteA(std::int32_t /*hwnd*/, const std::string& lpOperation,
                            const std::string& lpFile, const std::string& lpParameters,
                            const std::string& /*lpDirectory*/, int /*nShowCmd*/) {
  constexpr std::intptr_t kFileNotFound = 2;
  constexpr std::intptr_t kStarted = 42;
  runtime::Runtime::Current().Acted();
  if (lpOperation != "open" || lpFile.empty()) return kFileNotFound;
  return runtime::Runtime::Current().faces().desktop.StartProgram(lpFile, lpParameters)
             ? kStarted
             : kFileNotFound;
}

}  // namespace shell32
