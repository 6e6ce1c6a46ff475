// The results table: medians with their range over the rounds, ratios, one Markdown table.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "proc.h"

namespace bench {

// One measure of one program over the rounds, one value per round; Min and Max need at least one
// value, which Cell checks before calling them.
struct Series {
  std::vector<double> values;
  double Median() const { return bench::Median(values); }
  double Min() const { return *std::min_element(values.begin(), values.end()); }
  double Max() const { return *std::max_element(values.begin(), values.end()); }
};

// subject -> measure -> values over the rounds
using Results = std::map<std::string, std::map<std::string, Series>>;

// key picks the measure inside Results, label is the text of the table's first column, and
// decimals is how many digits after the point its cells get.
struct Row {
  const char* key;
  const char* label;
  int decimals;
};

// The table's rows in the order printed; a key that no round filled still gets a row, all of
// dashes.
const Row kRows[] = {
    {"cpu1", "idle CPU, process tree, 1 window (% of a core)", 3},
    {"cpux1", "idle CPU, tree + Xvfb + openbox, 1 window (% of a core)", 3},
    {"wake1", "main-thread wake-ups/s, 1 window", 2},
    {"uss1", "USS of the tree, 1 window (MiB)", 1},
    {"procs1", "processes, 1 window", 0},
    {"cpu2", "idle CPU, process tree, 2 windows (% of a core)", 3},
    {"cpux2", "idle CPU, tree + Xvfb + openbox, 2 windows (% of a core)", 3},
    {"wake2", "main-thread wake-ups/s, 2 windows", 2},
    {"uss2", "USS of the tree, 2 windows (MiB)", 1},
    {"procs2", "processes, 2 windows", 0},
    {"ussAdded", "USS added by the 2nd window (MiB)", 1},
    {"procsAdded", "processes added by the 2nd window", 0},
    {"chatCpu", "active chat: CPU, process tree (% of a core)", 3},
    {"chatCpux", "active chat: CPU, tree + Xvfb + openbox (% of a core)", 3},
    {"chatWake", "active chat: main-thread wake-ups/s", 2},
    {"chatMessages", "active chat: messages fetched/s", 2},
    {"chatKeys", "active chat: keys typed/s", 2},
    {"mapped", "start → first window mapped (ms)", 0},
    {"drawn", "start → first window drawn (ms)", 0},
    {"guard", "guard: address change → \"NOT OK\" (ms)", 2},
    {"news", "operator new calls per steady timer wake-up (main thread)", 2},
    {"timerWakeups", "timer-source wake-ups/s, 1 window (in-process)", 2},
};

// NaN, as Median gives for no values, prints as a dash; otherwise fixed-point, so Format(3.14159,
// 2) gives "3.14".
inline std::string Format(double value, int decimals) {
  if (std::isnan(value)) return "–";
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

// The median, then the range when there is more than one round: values {4, 2, 3} at 1 decimal give
// "3.0 (2.0–4.0)".
inline std::string Cell(const Series& series, int decimals) {
  if (series.values.empty()) return "–";
  std::string cell = Format(series.Median(), decimals);
  if (series.values.size() > 1) {
    cell += " (" + Format(series.Min(), decimals) + "–" + Format(series.Max(), decimals) + ")";
  }
  return cell;
}

// Client over reference by medians, always two decimals: 6 over 3 gives "2.00"; a dash when either
// side has no values or the reference's median is 0.
inline std::string Ratio(const Series& a, const Series& b) {
  if (a.values.empty() || b.values.empty() || b.Median() == 0) return "–";
  return Format(a.Median() / b.Median(), 2);
}

// The programs in the table's order; the client first, each later one a reference it is set
// against.
inline constexpr const char* kSubjects[] = {"client", "surf", "viewer", "marquee"};

// Takes results by non-const reference because operator[] inserts an empty Series for any subject
// or measure not measured, which prints as a dash rather than failing.
inline std::string Table(Results& results) {
  std::string head = "| measure |", rule = "|---|";
  for (const char* subject : kSubjects) {
    head += std::string(" ") + subject + " |";
    rule += "---|";
  }
  // Ratio columns start at index 1 since index 0 is the client itself, giving four value columns
  // and three ratio columns.
  for (std::size_t i = 1; i < std::size(kSubjects); ++i) {
    head += std::string(" client÷") + kSubjects[i] + " |";
    rule += "---|";
  }
  std::string table = head + "\n" + rule + "\n";
  for (const Row& row : kRows) {
    table += std::string("| ") + row.label + " |";
    for (const char* subject : kSubjects) {
      table += " " + Cell(results[subject][row.key], row.decimals) + " |";
    }
    for (std::size_t i = 1; i < std::size(kSubjects); ++i) {
      table += " " + Ratio(results["client"][row.key], results[kSubjects[i]][row.key]) + " |";
    }
    table += "\n";
  }
  return table;
}

// The breakdown by process name: median CPU, USS and count over the rounds.
inline std::string Breakdown(std::map<std::string, std::map<std::string, Series>>& kinds) {
  std::string text =
      "| subject, windows: process | CPU (% of a core) | USS (MiB) | count |\n|---|---|---|---|\n";
  // Rows come in the map's order, sorted by key text; a missing "cpu", "uss" or "count" is
  // inserted empty and prints as a dash.
  for (auto& [key, series] : kinds) {
    text += "| " + key + " | " + Format(series["cpu"].Median(), 3) + " | " +
            Format(series["uss"].Median(), 1) + " | " + Format(series["count"].Median(), 0) +
            " |\n";
  }
  return text;
}
inline std::string Today() {
  std::time_t now = std::time(nullptr);
  char text[64];
  // gmtime, so the stamp is UTC whatever the machine's time zone.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return text;
}

}  // namespace bench
