// Helpers for tests of web views: clicks at a point of a view, the addresses a view reports, the
// engine's processes and the client's reported lines.
// (Nothing here runs scripts in a page: the script engine that would read their results in this
// process is built without the sanitizers and trips them.)
#pragma once

#include <sys/types.h>
#include <webkit2/webkit2.h>

#include <string>
#include <vector>

#include "report/report.h"
#include "runtime/controls.h"

namespace desktop_test {

// Every address a view reports, sampled as often as a chat window's guard reads it.
class AddressWatch {
 public:
  explicit AddressWatch(runtime::WebBrowser& view);
  ~AddressWatch();
  AddressWatch(const AddressWatch&) = delete;
  AddressWatch& operator=(const AddressWatch&) = delete;
  std::vector<std::string> seen;

 private:
  static gboolean Look(gpointer data);
  runtime::WebBrowser& view_;
  guint source_ = 0;
};

// A real click (through the X server) at a point of a view, in the view's own pixels.
void ClickInView(GtkWidget* view, int x, int y);
// The engine's processes by the names the kernel keeps (15 characters).
constexpr const char* kWebProcess = "WebKitWebProces";
constexpr const char* kNetworkProcess = "WebKitNetworkPr";
// The web engine's processes of a kind below a process, by the name the kernel knows them by.
std::vector<pid_t> EngineProcesses(pid_t root, const std::string& name);
// Whether a reported line so far holds `part`.
bool Said(const report::Capture& reports, const std::string& part);

}  // namespace desktop_test
