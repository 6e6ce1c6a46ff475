// The processes below a process, from the children lists of its threads in /proc.
#include "linux/process_tree.h"

#include <dirent.h>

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

std::vector<pid_t> Descendants(pid_t root) {
  std::vector<pid_t> found = ChildrenOf(root);
  for (std::size_t i = 0; i < found.size(); ++i) {
    for (pid_t child : ChildrenOf(found[i])) found.push_back(child);
  }
  return found;
}

}  // namespace linux_platform
