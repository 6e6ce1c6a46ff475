// What the benchmarks read about processes from /proc, and the median they report.
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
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

struct Stat {
  std::string name;
  char state = '?';
  long long cpu = -1;  // clock ticks
};

inline Stat StatOf(pid_t pid) {
  Stat stat;
  std::string text = Slurp("/proc/" + std::to_string(pid) + "/stat");
  auto open = text.find('(');
  auto close = text.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return stat;
  stat.name = text.substr(open + 1, close - open - 1);
  std::istringstream fields(text.substr(close + 2));
  std::vector<std::string> field;
  for (std::string f; fields >> f;) field.push_back(f);
  if (field.size() < 13) return stat;
  stat.state = field[0][0];
  stat.cpu = std::stoll(field[11]) + std::stoll(field[12]);  // utime, stime
  return stat;
}

inline bool Alive(pid_t pid) {
  Stat stat = StatOf(pid);
  return stat.cpu >= 0 && stat.state != 'Z';
}

// Memory unique to a process, in KiB.
inline long long UssKiB(pid_t pid) {
  return FieldSum("/proc/" + std::to_string(pid) + "/smaps_rollup",
                  {"Private_Clean:", "Private_Dirty:"});
}

inline double ClockTicks() {
  return static_cast<double>(sysconf(_SC_CLK_TCK));
}

// A process's CPU time two ways: utime + stime in clock ticks (10 ms steps, but it keeps the time
// of threads that have ended) and the sum of its live threads' run time in nanoseconds
// (/proc/PID/task/TID/schedstat).
struct CpuTime {
  long long ticks = 0;
  long long nanos = 0;
};

inline CpuTime CpuOf(pid_t pid) {
  CpuTime time;
  time.ticks = std::max(0LL, StatOf(pid).cpu);
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const std::string& task : Entries(tasks)) {
    std::istringstream schedstat(Slurp(tasks + "/" + task + "/schedstat"));
    long long run = 0;
    if (schedstat >> run) time.nanos += run;
  }
  return time;
}

// Seconds of CPU between two readings: the finer count, unless threads that ended took more.
inline double CpuSeconds(const CpuTime& before, const CpuTime& after) {
  double byTicks = static_cast<double>(after.ticks - before.ticks) / ClockTicks();
  double byNanos = static_cast<double>(after.nanos - before.nanos) / 1e9;
  return std::max({0.0, byNanos, byTicks - 1.0 / ClockTicks()});
}

inline std::string LoadAverage() {
  std::istringstream text(Slurp("/proc/loadavg"));
  std::string a, b, c;
  text >> a >> b >> c;
  return a + " " + b + " " + c;
}

}  // namespace bench
