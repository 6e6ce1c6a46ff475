// The processes below a process, from the children lists of its threads in /proc.
#include "linux/process_tree.h"

#include <dirent.h>
#include <glib-unix.h>
#include <glib.h>
#include <signal.h>
#include <unistd.h>

#include <fstream>
#include <string>

namespace linux_platform {

namespace {

std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  std::string base = "/proc/" + std::to_string(parent) + "/task";
  DIR* tasks = opendir(base.c_str());
  if (tasks == nullptr) return children;
  while (dirent* entry = readdir(tasks)) {
    if (entry->d_name[0] == '.') continue;
    std::ifstream list(base + "/" + entry->d_name + "/children");
    pid_t pid = 0;
    while (list >> pid) children.push_back(pid);
  }
  closedir(tasks);
  return children;
}

}  // namespace

// Walks breadth-first: found grows while it is scanned, so each child's own children are appended
// and visited later. The result holds children before grandchildren, and a pid listed twice is
// walked twice.
std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found = ChildrenOf(root);
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (pid_t child : ChildrenOf(found[i])) found.push_back(child);
  }
  return found;
}

pid_t OwnProcessId() {
  return getpid();
}

void EndProcessTree(std::chrono::milliseconds grace, std::chrono::milliseconds more) {
  // Polls every 10 ms until no descendants remain or span runs out. When runMainContext is set,
  // all pending events of the default main context are dispatched between polls, so their handlers
  // can still run.
  auto waitForTree = [](std::chrono::milliseconds span, bool runMainContext) {
    gint64 deadline = g_get_monotonic_time() + span.count() * G_TIME_SPAN_MILLISECOND;
    while (!Descendants(getpid()).empty() && g_get_monotonic_time() < deadline) {
      while (runMainContext && g_main_context_iteration(nullptr, FALSE)) {
      }
      g_usleep(10 * G_TIME_SPAN_MILLISECOND);
    }
  };
  waitForTree(grace, true);
  for (pid_t child : Descendants(getpid())) {
    // SIGCONT follows SIGTERM so a stopped process resumes and can act on the termination.
    kill(child, SIGTERM);
    kill(child, SIGCONT);
  }
  waitForTree(more, false);
  for (pid_t child : Descendants(getpid())) {
    kill(child, SIGCONT);
    kill(child, SIGKILL);
  }
}

void OnEndSignals(int (*handler)(void* data), void* data) {
  // GLib runs handler from the default main context rather than inside the signal, so it only
  // fires while that context is iterated.
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) g_unix_signal_add(signal, handler, data);
}

}  // namespace linux_platform
