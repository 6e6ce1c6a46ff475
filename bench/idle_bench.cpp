// idle_bench: what the idle main window costs and how fast the navigation guard reacts, for each
// of a list of timer spacings of the desktop face.
//
//   idle_bench [--seconds N] [--spacings MS,MS,...] [--reactions N]
//
// Run it in an X session (tests/desktop/xsession.sh, or bench/idle.sh which builds it too). It
// starts the loopback site on the port of the address the program was built with, then runs the
// real main window once per spacing, each in a child process of its own: the loading sequence
// runs to its end, the chat view shows the site's home page, and then for N seconds (default 60)
// nothing happens while the program's costs are taken:
//   - CPU time: utime+stime from /proc/PID/stat;
//   - wake-ups: voluntary plus involuntary context switches, summed over the threads listed in
//     /proc/PID/task/*/status at the end of the span (less their counts at its start); threads
//     that ended within the span are not counted;
//   - timer lag: how late the runtime's ticks ran, from runtime::Runtime::Lag() (median and the
//     highest millisecond bucket, 100 meaning 100 ms or more);
// for the program's own process and, apart, for the web engine's processes below it. Then the
// chat view is sent to an address off the guard's list, again and again (--reactions, default
// 20), and the time from the navigation to the guard's "NOT OK" is taken; its warning box is
// answered at once.
// The default spacings are the face's default and 0 (a wake-up for every due time).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "desktop/desktop_face.h"
#include "forms/config.h"
#include "forms/project.h"
#include "runtime/runtime.h"

namespace {

struct Options {
  int seconds = 60;
  std::vector<int> spacings{static_cast<int>(desktop::DesktopFace::kTimerSpacing.count()), 0};
  int reactions = 20;
  int run = -1;  // the child's spacing
};

[[noreturn]] void BadArguments(const char* why) {
  std::fprintf(stderr,
               "idle_bench: %s\nusage: idle_bench [--seconds N] [--spacings MS,MS,...] "
               "[--reactions N]\n",
               why);
  std::exit(2);
}

int Number(const char* text) {
  char* end = nullptr;
  long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 0 || value > 100000) BadArguments("not a number");
  return static_cast<int>(value);
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (i + 1 >= argc) BadArguments(("a value is missing after " + arg).c_str());
    const char* value = argv[++i];
    if (arg == "--seconds") {
      options.seconds = std::max(1, Number(value));
    } else if (arg == "--reactions") {
      options.reactions = Number(value);
    } else if (arg == "--run") {
      options.run = Number(value);
    } else if (arg == "--spacings") {
      options.spacings.clear();
      std::stringstream list(value);
      for (std::string item; std::getline(list, item, ',');) {
        options.spacings.push_back(Number(item.c_str()));
      }
      if (options.spacings.empty()) BadArguments("no spacing given");
    } else {
      BadArguments(("unknown option " + arg).c_str());
    }
  }
  return options;
}

double Seconds(gint64 micros) { return static_cast<double>(micros) / 1e6; }

// ---------------------------------------------------------------------------------------------
// /proc

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return names;
  while (dirent* entry = readdir(dir)) {
    if (entry->d_name[0] != '.') names.emplace_back(entry->d_name);
  }
  closedir(dir);
  return names;
}

std::vector<pid_t> Below(pid_t root) {
  std::vector<pid_t> found{root};
  for (std::size_t i = 0; i < found.size(); ++i) {
    std::string tasks = "/proc/" + std::to_string(found[i]) + "/task";
    for (const std::string& task : Entries(tasks)) {
      std::istringstream children(Slurp(tasks + "/" + task + "/children"));
      for (pid_t pid = 0; children >> pid;) found.push_back(pid);
    }
  }
  found.erase(found.begin());
  return found;
}

// CPU time in clock ticks, per process; context switches, per thread.
struct Counts {
  std::map<pid_t, long long> cpu;
  std::map<std::string, long long> switches;  // "pid/tid"
};

void Take(pid_t pid, Counts& usage) {
  std::string stat = Slurp("/proc/" + std::to_string(pid) + "/stat");
  auto close = stat.rfind(')');
  if (close == std::string::npos) return;
  std::istringstream fields(stat.substr(close + 2));
  std::vector<std::string> field;
  for (std::string f; fields >> f;) field.push_back(f);
  if (field.size() < 13) return;
  usage.cpu[pid] = std::stoll(field[11]) + std::stoll(field[12]);  // utime, stime
  std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const std::string& task : Entries(tasks)) {
    std::istringstream status(Slurp(tasks + "/" + task + "/status"));
    long long sum = 0;
    for (std::string line; std::getline(status, line);) {
      for (const char* key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        if (line.rfind(key, 0) == 0) sum += std::stoll(line.substr(std::string(key).size()));
      }
    }
    usage.switches[std::to_string(pid) + "/" + task] = sum;
  }
}

struct Cost {
  double cpuSeconds = 0;
  long long switches = 0;
};

Cost Difference(const Counts& before, const Counts& after) {
  Cost cost;
  long long ticks = 0;
  for (auto& [pid, cpu] : after.cpu) {
    auto it = before.cpu.find(pid);
    ticks += cpu - (it != before.cpu.end() ? it->second : 0);
  }
  for (auto& [task, count] : after.switches) {
    auto it = before.switches.find(task);
    cost.switches += count - (it != before.switches.end() ? it->second : 0);
  }
  cost.cpuSeconds = static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  return cost;
}

// ---------------------------------------------------------------------------------------------
// One spacing, in a child process.

// Runs the loop until the condition holds, looking at it every few milliseconds.
bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  gint64 end = g_get_monotonic_time() + limit.count() * 1000;
  guint poll = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
  bool held = done();
  while (!held && g_get_monotonic_time() < end) {
    g_main_context_iteration(nullptr, TRUE);
    held = done();
  }
  g_source_remove(poll);
  return held;
}

// Runs the loop for a span with no source of its own but the one that ends the span.
void Idle(std::chrono::milliseconds span) {
  bool over = false;
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, static_cast<guint>(span.count()),
      [](gpointer flag) -> gboolean {
        *static_cast<bool*>(flag) = true;
        return G_SOURCE_REMOVE;
      },
      &over, nullptr);
  while (!over) g_main_context_iteration(nullptr, TRUE);
}

struct Reaction {
  gint64 notOkAt = 0;
};

// The guard's warning box is answered as soon as it is up.
gboolean AnswerBoxes(gpointer) {
  GList* tops = gtk_window_list_toplevels();
  for (GList* l = tops; l != nullptr; l = l->next) {
    if (GTK_IS_MESSAGE_DIALOG(l->data) && gtk_widget_get_visible(GTK_WIDGET(l->data))) {
      gtk_dialog_response(GTK_DIALOG(l->data), GTK_RESPONSE_OK);
    }
  }
  g_list_free(tops);
  return G_SOURCE_CONTINUE;
}

void OnOkayChanged(GtkEditable* entry, gpointer data) {
  auto* reaction = static_cast<Reaction*>(data);
  if (reaction->notOkAt == 0 && std::string(gtk_entry_get_text(GTK_ENTRY(entry))) == "NOT OK") {
    reaction->notOkAt = g_get_monotonic_time();
  }
}

int Median(std::vector<double> values, double& max) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  max = values.back();
  return static_cast<int>(values[values.size() / 2] * 1000);  // in microseconds
}

int RunOne(const Options& options) {
  desktop::DesktopFace face{std::chrono::milliseconds(options.run)};
  runtime::Project project = velvetden::MakeProject();
  runtime::Runtime runtime(face.Faces(), project.title);
  runtime.Start(project.startup);
  // The main window and the controls the benchmark reads and drives, by name.
  runtime::Form& browser = *runtime.Loaded("browser").front();
  auto& chat = browser.Get<runtime::WebBrowser>("chat");
  auto& okay = browser.Get<runtime::TextBox>("okay");
  auto& loading = browser.Get<runtime::Label>("Label12");
  auto* view = WEBKIT_WEB_VIEW(face.InnerWidget(chat));
  const std::string home = velvetden::site::Home();

  if (!RunUntil([&] { return loading.Caption() == "Loaded"; }, std::chrono::seconds(60))) {
    std::fprintf(stderr, "idle_bench: the loading sequence did not end\n");
    return 1;
  }
  chat.Navigate(home);
  browser.Get<runtime::Frame>("box").Visible(false);
  if (!RunUntil([&] { return chat.LocationURL() == home && !webkit_web_view_is_loading(view); },
                std::chrono::seconds(30))) {
    std::fprintf(stderr, "idle_bench: the chat view did not load %s\n", home.c_str());
    return 1;
  }
  Idle(std::chrono::seconds(3));

  // The idle span.
  pid_t self = getpid();
  Counts ownBefore, webBefore, ownAfter, webAfter;
  std::vector<pid_t> web = Below(self);
  Take(self, ownBefore);
  for (pid_t pid : web) Take(pid, webBefore);
  runtime::TickLag lagBefore = runtime.Lag();
  std::uint64_t wakeupsBefore = face.TimerWakeups();
  gint64 start = g_get_monotonic_time();
  Idle(std::chrono::seconds(options.seconds));
  double span = Seconds(g_get_monotonic_time() - start);
  Take(self, ownAfter);
  for (pid_t pid : Below(self)) Take(pid, webAfter);
  const runtime::TickLag& lagAfter = runtime.Lag();
  std::uint64_t timerWakeups = face.TimerWakeups() - wakeupsBefore;

  std::uint64_t ticks = lagAfter.ticks - lagBefore.ticks;
  int lagMedian = -1;
  int lagMax = -1;
  std::uint64_t seen = 0;
  for (std::size_t ms = 0; ms < lagAfter.perMillisecond.size(); ++ms) {
    std::uint64_t here = lagAfter.perMillisecond[ms] - lagBefore.perMillisecond[ms];
    seen += here;
    if (lagMedian < 0 && ticks > 0 && 2 * seen >= ticks) lagMedian = static_cast<int>(ms);
    if (here > 0) lagMax = static_cast<int>(ms);
  }
  Cost own = Difference(ownBefore, ownAfter);
  Cost engine = Difference(webBefore, webAfter);

  // The guard's reaction.
  Reaction reaction;
  g_signal_connect(face.InnerWidget(okay), "changed", G_CALLBACK(OnOkayChanged), &reaction);
  guint answer = g_timeout_add(20, AnswerBoxes, nullptr);
  std::vector<double> reactions;  // milliseconds
  const std::string away = velvetden::SiteBase() + "/elsewhere.html";
  for (int i = 0; i < options.reactions; ++i) {
    // Back home and judged OK again (the guard waits up to half a second before it judges again).
    if (!RunUntil(
            [&] {
              return okay.Text() == "OK" && chat.LocationURL() == home &&
                     !webkit_web_view_is_loading(view);
            },
            std::chrono::seconds(20))) {
      std::fprintf(stderr, "idle_bench: the chat view did not come back home\n");
      break;
    }
    Idle(std::chrono::milliseconds(150));
    reaction.notOkAt = 0;
    gint64 asked = g_get_monotonic_time();
    chat.Navigate(away);
    if (!RunUntil([&] { return reaction.notOkAt != 0; }, std::chrono::seconds(10))) {
      std::fprintf(stderr, "idle_bench: the guard did not react\n");
      break;
    }
    reactions.push_back(static_cast<double>(reaction.notOkAt - asked) / 1000.0);
  }
  g_source_remove(answer);
  double reactionMax = 0;
  int reactionMedian = Median(reactions, reactionMax);

  double perMinute = 60.0 / span;
  std::printf(
      "result spacing_ms=%d seconds=%.1f cpu_s_per_min=%.3f wakeups_per_s=%.1f "
      "timer_wakeups_per_s=%.1f ticks_per_s=%.1f lag_median_ms=%d lag_max_ms=%d "
      "web_processes=%zu web_cpu_s_per_min=%.3f web_wakeups_per_s=%.1f "
      "guard_reactions=%zu guard_median_ms=%.3f guard_max_ms=%.3f\n",
      options.run, span, own.cpuSeconds * perMinute, static_cast<double>(own.switches) / span,
      static_cast<double>(timerWakeups) / span, static_cast<double>(ticks) / span, lagMedian,
      lagMax, web.size(), engine.cpuSeconds * perMinute,
      static_cast<double>(engine.switches) / span, reactions.size(), reactionMedian / 1000.0,
      reactionMax);
  std::fflush(stdout);
  runtime.End();  // shuts the web engine down and ends this process
}

// ---------------------------------------------------------------------------------------------
// The parent: the site, one child per spacing, the table.

class Site {
 public:
  Site() {
    const std::string& base = velvetden::SiteBase();
    auto colon = base.rfind(':');
    if (base.rfind("http://", 0) != 0 || colon == std::string::npos || colon < 7) {
      std::fprintf(stderr, "idle_bench: the program was built for %s; the benchmark needs a "
                   "plain http loopback address with a port\n", base.c_str());
      std::exit(2);
    }
    portFile_ = "/tmp/idle_bench-" + std::to_string(getpid()) + ".port";
    std::vector<std::string> args = {SITE_SERVER, "--root", SITE_WWW, "--port",
                                     base.substr(colon + 1), "--port-file", portFile_};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 250 && access(portFile_.c_str(), F_OK) != 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        std::fprintf(stderr, "idle_bench: the loopback site did not start on %s (port busy?)\n",
                     base.c_str());
        std::exit(1);
      }
      g_usleep(20000);
    }
  }
  ~Site() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    unlink(portFile_.c_str());
  }

 private:
  pid_t pid_ = -1;
  std::string portFile_;
};

std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  for (std::string item; in >> item;) {
    auto eq = item.find('=');
    if (eq != std::string::npos) fields[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return fields;
}

int Parent(const Options& options) {
  Site site;
  std::vector<std::map<std::string, std::string>> results;
  for (int spacing : options.spacings) {
    std::fprintf(stderr, "idle_bench: spacing %d ms, %d s idle, %d guard reactions...\n", spacing,
                 options.seconds, options.reactions);
    std::vector<std::string> args = {"/proc/self/exe", "--run", std::to_string(spacing),
                                     "--seconds", std::to_string(options.seconds),
                                     "--reactions", std::to_string(options.reactions)};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    gchar* out = nullptr;
    gint wait = 0;
    GError* error = nullptr;
    if (!g_spawn_sync(nullptr, argv.data(), nullptr, G_SPAWN_CHILD_INHERITS_STDIN, nullptr,
                      nullptr, &out, nullptr, &wait, &error)) {
      std::fprintf(stderr, "idle_bench: cannot run a measurement: %s\n", error->message);
      g_error_free(error);
      return 1;
    }
    std::string text = out != nullptr ? out : "";
    g_free(out);
    auto at = text.find("result ");
    if (at == std::string::npos) {
      std::fprintf(stderr, "idle_bench: the measurement for spacing %d gave no result\n", spacing);
      return 1;
    }
    std::string line = text.substr(at, text.find('\n', at) - at);
    std::printf("%s\n", line.c_str());
    results.push_back(Fields(line));
  }

  const char* keys[] = {"cpu_s_per_min",   "wakeups_per_s",     "timer_wakeups_per_s",
                        "lag_median_ms",   "lag_max_ms",        "web_cpu_s_per_min",
                        "web_wakeups_per_s", "guard_median_ms", "guard_max_ms"};
  std::printf("\n%-22s", "spacing (ms)");
  for (auto& r : results) std::printf("%14s", r["spacing_ms"].c_str());
  if (results.size() >= 2) std::printf("%14s", "last/first");
  std::printf("\n");
  for (const char* key : keys) {
    std::printf("%-22s", key);
    for (auto& r : results) std::printf("%14s", r[key].c_str());
    if (results.size() >= 2) {
      double first = std::atof(results.front()[key].c_str());
      double last = std::atof(results.back()[key].c_str());
      if (first > 0) {
        std::printf("%14.1f", last / first);
      } else {
        std::printf("%14s", "-");
      }
    }
    std::printf("\n");
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  if (options.run < 0) return Parent(options);
  try {
    return RunOne(options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "idle_bench: %s\n", error.what());
    return 1;
  }
}
