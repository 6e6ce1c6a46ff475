// Web view helpers: clicks, the addresses a view reports and the engine's processes.
#include "web_support.h"

#include <algorithm>
#include <fstream>

#include "app_support.h"
#include "desktop_support.h"

namespace desktop_test {

void ClickInView(GtkWidget* view, int x, int y) {
  GdkRectangle rect = ScreenRect(view);
  // A move to where the pointer already is waits in vain for it to move: come from aside.
  MoveTo(rect.x + x + 3, rect.y + y + 3);
  ClickAt(rect.x + x, rect.y + y);
}

std::vector<pid_t> EngineProcesses(pid_t root, const std::string& name) {
  std::vector<pid_t> found;
  for (pid_t pid : Descendants(root)) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string line;
    if (std::getline(comm, line) && line == name && Alive(pid)) found.push_back(pid);
  }
  return found;
}

AddressWatch::AddressWatch(runtime::WebBrowser& view) : view_(view) {
  source_ = g_timeout_add(2, Look, this);
}

AddressWatch::~AddressWatch() {
  g_source_remove(source_);
}

gboolean AddressWatch::Look(gpointer data) {
  auto* self = static_cast<AddressWatch*>(data);
  std::string address = self->view_.LocationURL();
  if (self->seen.empty() || self->seen.back() != address) self->seen.push_back(address);
  return G_SOURCE_CONTINUE;
}

bool Said(const report::Capture& reports, const std::string& part) {
  const auto texts = reports.Texts();
  return std::any_of(texts.begin(), texts.end(),
                     [&](const std::string& text) { return text.find(part) != std::string::npos; });
}

}  // namespace desktop_test
