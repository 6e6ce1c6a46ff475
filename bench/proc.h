// What the benchmarks read about processes from /proc, and the median they report.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

namespace bench {

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names in a folder, without the hidden ones.
inline std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

// The processes given and every process below them.
inline std::vector<pid_t> Tree(const std::vector<pid_t>& roots) {
  std::vector<pid_t> found;
  for (pid_t root : roots) {
    if (access(("/proc/" + std::to_string(root)).c_str(), F_OK) == 0) found.push_back(root);
  }
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string tasks = "/proc/" + std::to_string(found[i]) + "/task";
    for (const std::string& task : Entries(tasks)) {
      std::istringstream children(Slurp(tasks + "/" + task + "/children"));
      for (pid_t pid = 0; children >> pid;) found.push_back(pid);
    }
  }
  return found;
}

// The sum of the numbers after the given keys at the starts of a file's lines.
inline long long FieldSum(const std::string& path, std::initializer_list<const char*> keys) {
  std::istringstream text(Slurp(path));
  long long sum = 0;
  for (std::string line; std::getline(text, line);) {
    for (const char* key : keys) {
      if (line.rfind(key, 0) == 0) sum += std::atoll(line.c_str() + std::string(key).size());
    }
  }
  return sum;
}

// Voluntary plus involuntary context switches of a process's main thread.
inline long long MainThreadSwitches(pid_t pid) {
  std::string p = std::to_string(pid);
  return FieldSum("/proc/" + p + "/task/" + p + "/status",
                  {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"});
}

// NAN for no values.
inline double Median(std::vector<double> values) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace bench
