// Searches the three generations of application window for the running copy's title.
#include "modules/DisableMIBas.h"

#include "runtime/emulated/user32.h"
#include "runtime/runtime.h"

namespace modules {

void DisableMI() {
  runtime::Runtime& runtime = runtime::Runtime::Current();
  const std::string oldTitle = runtime.App().Title();
  // Renamed first, so that the search cannot find this copy's own application window.
  runtime.App().Title("unwanted instance");
  user32::HWND found = user32::FindWindowA("ThunderRTMain", oldTitle);
  if (found == 0) found = user32::FindWindowA("ThunderRT5Main", oldTitle);
  if (found == 0) {
    found = user32::FindWindowA("ThunderRT6Main", oldTitle);
    runtime.MsgBox("Multiple Instances Disabled.");
    if (found == 0) return;
  }
  user32::HWND running = user32::GetWindow(found, user32::GW_HWNDPREV);
  user32::OpenIcon(running);
  user32::SetForegroundWindow(running);
  runtime.End();
}

}  // namespace modules
