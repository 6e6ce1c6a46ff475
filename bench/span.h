// Measuring a span: the CPU time, wake-ups and memory of a process tree and the X session.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "proc.h"
#include "wait.h"

namespace bench {

struct SessionPids {
  pid_t xserver = -1;
  pid_t wm = -1;
};

struct SpanResult {
  double treeCpu = 0;     // % of one core
  double withXAndWm = 0;  // % of one core
  double xCpu = 0;        // % of one core, the X server alone
  double wmCpu = 0;       // % of one core, the window manager alone
  double wakeups = 0;     // per second, the main threads
  double ussMiB = 0;
  int processes = 0;
  std::map<std::string, double> cpuByKind;  // % of one core
  std::map<std::string, double> ussByKind;  // MiB
  std::map<std::string, int> countByKind;
};

inline SpanResult MeasureSpan(const std::vector<pid_t>& roots, const SessionPids& session,
                              int span) {
  std::map<pid_t, CpuTime> cpuBefore;
  for (pid_t pid : Tree(roots)) cpuBefore[pid] = CpuOf(pid);
  CpuTime xBefore = CpuOf(session.xserver);
  CpuTime wmBefore = CpuOf(session.wm);
  long long switchesBefore = 0;
  for (pid_t root : roots) switchesBefore += MainThreadSwitches(root);
  Clock::time_point start = Clock::now();

  Sleep(seconds(span));

  SpanResult result;
  double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  auto percent = [&](double cpuSeconds) { return 100.0 * cpuSeconds / elapsed; };
  long long switches = 0;
  for (pid_t root : roots) switches += MainThreadSwitches(root);
  result.wakeups = static_cast<double>(switches - switchesBefore) / elapsed;
  double treeSeconds = 0;
  long long ussKiB = 0;
  for (pid_t pid : Tree(roots)) {
    Stat stat = StatOf(pid);
    if (stat.cpu < 0) continue;
    auto it = cpuBefore.find(pid);
    double cpu = CpuSeconds(it != cpuBefore.end() ? it->second : CpuTime{}, CpuOf(pid));
    long long uss = UssKiB(pid);
    treeSeconds += cpu;
    ussKiB += uss;
    ++result.processes;
    const std::string& kind = stat.name;
    result.cpuByKind[kind] += percent(cpu);
    result.ussByKind[kind] += static_cast<double>(uss) / 1024.0;
    ++result.countByKind[kind];
  }
  result.treeCpu = percent(treeSeconds);
  result.xCpu = percent(CpuSeconds(xBefore, CpuOf(session.xserver)));
  result.wmCpu = percent(CpuSeconds(wmBefore, CpuOf(session.wm)));
  result.withXAndWm = result.treeCpu + result.xCpu + result.wmCpu;
  result.ussMiB = static_cast<double>(ussKiB) / 1024.0;
  return result;
}

}  // namespace bench
