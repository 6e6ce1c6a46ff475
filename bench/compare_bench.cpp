// compare_bench: the client side by side with three references on the same loopback page, in one X
// session, and one Markdown table of what each costs.
//
//   compare_bench [--rounds N] [--span S] [--settle S] [--reactions N] [--out FILE]
//
// bench/compare.sh builds it and runs it in a throw-away X session (tests/desktop/xsession.sh),
// which tells it the X server's and the window manager's process ids. It serves the demo site on
// the port the client was built with and runs, interleaved, --rounds times (default 5, the order
// turning each round):
//   client  the real program (velvetden); the room picker's "Westside Chat" is clicked once the
//           picker is up; the second window is the side panel's "Clone" (Command1), taken to
//           Westside from its own popup menu, all with xdotool as a user would;
//   surf    the Debian package's browser on the room page; the second window is a second surf;
//   viewer  minimal_viewer on the room page; the second window is the one SIGUSR2 opens;
//   marquee minimal_viewer --marquee: the least a program with the client's turning title does.
// For each it takes, after the page has loaded and --settle seconds (default 10) have passed, an
// idle span of --span seconds (default 60), once with one window and once with two:
//   - CPU time of the program's process and every process below it (its web processes, sandbox
//     launchers and bus proxies), and the same plus the CPU time of the X server and the window
//     manager over the span: the threads' run time (/proc/PID/task/TID/schedstat), or utime +
//     stime (/proc/PID/stat) where that is more, as when threads ended within the span;
//   - the main thread's voluntary + involuntary context switches (/proc/PID/task/PID/status);
//   - memory unique to the tree (Private_Clean + Private_Dirty of /proc/PID/smaps_rollup) and
//     the number of processes, at the end of the span;
// and from its start to its first window: mapped (MapNotify) and first drawn into (the DAMAGE
// extension reports the first rendering into the window), watched from before the start.
// Then the active chat: one window each on a room that fetches two messages a second while keys
// are typed into it (active_chat.h).
// The client alone is then run in-process once (idle_bench): the guard's reaction and the
// allocations of steady wake-ups. Medians over the rounds, with min–max, and the client's median
// over each reference's.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "active_chat.h"
#include "options.h"
#include "proc.h"
#include "results_table.h"
#include "site.h"
#include "span.h"
#include "subjects.h"
#include "wait.h"
#include "x_watch.h"
namespace {

using namespace bench;

struct Options {
  int rounds = 5;
  int span = 60;
  int settle = 10;
  int reactions = 40;
  std::string out;
};

Options Parse(int argc, char** argv) {
  const bench::CommandLine line(
      "compare_bench", "[--rounds N] [--span S] [--settle S] [--reactions N] [--out FILE]");
  Options options;
  line.Parse(argc, argv, [&](const std::string& name, const std::string& value) {
    if (name == "--rounds") {
      options.rounds = std::max(1, line.Number(value));
    } else if (name == "--span") {
      options.span = std::max(1, line.Number(value));
    } else if (name == "--settle") {
      options.settle = line.Number(value);
    } else if (name == "--reactions") {
      options.reactions = line.Number(value);
    } else if (name == "--out") {
      options.out = value;
    } else {
      return false;
    }
    return true;
  });
  return options;
}

std::map<std::string, std::string> Fields(const std::string& line) {
  std::map<std::string, std::string> fields;
  std::istringstream in(line);
  for (std::string item; in >> item;) {
    auto eq = item.find('=');
    if (eq != std::string::npos) fields[item.substr(0, eq)] = item.substr(eq + 1);
  }
  return fields;
}

pid_t PidFromEnvironment(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || std::atoi(value) <= 0) {
    Say("%s is not set: run me through bench/compare.sh (tests/desktop/xsession.sh)", name);
    std::exit(2);
  }
  return std::atoi(value);
}

// The busy room, one window each, interleaved as the quiet rounds are. Every program draws
// without compositing here, as the client always does, so that the drawing paths compare.
void ActiveChatRounds(const Options& options, const std::string& folder, const SessionPids& session,
                      std::vector<std::unique_ptr<Subject>>& subjects, std::unique_ptr<Site>& site,
                      Context& context, Results& results) {
  site.reset();
  site = std::make_unique<Site>(folder, ActiveSite(folder), "active-site");
  context.site = site.get();
  setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 1);
  // What spelling costs: the client once more, without it.
  ClientWithoutSpelling withoutSpelling(context);
  std::vector<Subject*> chatting;
  for (auto& subject : subjects) chatting.push_back(subject.get());
  chatting.push_back(&withoutSpelling);
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t i = 0; i < chatting.size(); ++i) {
      Subject& subject = *chatting[(i + round) % chatting.size()];
      Say("active chat round %d/%d: %s (load %s)", round + 1, options.rounds, subject.Name(),
          LoadAverage().c_str());
      try {
        subject.Start();
        ChatResult chat = MeasureChat(subject, *site, session, options.settle, options.span);
        subject.Stop();
        std::map<std::string, Series>& r = results[subject.Name()];
        r["chatCpu"].values.push_back(chat.span.treeCpu);
        r["chatCpux"].values.push_back(chat.span.withXAndWm);
        r["chatWake"].values.push_back(chat.span.wakeups);
        r["chatMessages"].values.push_back(chat.messages);
        r["chatKeys"].values.push_back(chat.keys);
        Say("  %s: tree %.2f%%, +X+wm %.2f%%, %.2f wake-ups/s, %.2f messages/s, %.2f keys/s",
            subject.Name(), chat.span.treeCpu, chat.span.withXAndWm, chat.span.wakeups,
            chat.messages, chat.keys);
      } catch (const std::exception& error) {
        Say("  %s: %s; this run is left out", subject.Name(), error.what());
        subject.Stop();
      }
    }
  }
  unsetenv("WEBKIT_DISABLE_COMPOSITING_MODE");
}

int Main(const Options& options) {
  SessionPids session{PidFromEnvironment("XSESSION_XVFB_PID"),
                      PidFromEnvironment("XSESSION_WM_PID")};
  char folderTemplate[] = "/tmp/compare_bench.XXXXXX";
  if (mkdtemp(folderTemplate) == nullptr) throw std::runtime_error("no temporary folder");
  std::string folder = folderTemplate;
  XSetErrorHandler(IgnoreXErrors);
  X x;
  auto site = std::make_unique<Site>(folder, SITE_WWW, "site");
  Context context{x, site.get(), folder};
  std::vector<std::unique_ptr<Subject>> subjects;
  subjects.push_back(std::make_unique<Client>(context));
  subjects.push_back(std::make_unique<Surf>(context));
  subjects.push_back(std::make_unique<Viewer>(context));
  subjects.push_back(std::make_unique<Marquee>(context));

  std::string loadBefore = LoadAverage();
  Say("load average before: %s; logs in %s", loadBefore.c_str(), folder.c_str());
  // Once each, unmeasured: the programs' files in the page cache, the profiles created.
  for (auto& subject : subjects) {
    Say("warming up %s", subject->Name());
    subject->Start();
    Sleep(seconds(2));
    subject->Stop();
  }

  Results results;
  std::map<std::string, std::map<std::string, Series>> kinds;
  for (int round = 0; round < options.rounds; ++round) {
    for (std::size_t i = 0; i < subjects.size(); ++i) {
      Subject& subject = *subjects[(i + round) % subjects.size()];
      std::map<std::string, Series>& r = results[subject.Name()];
      Say("round %d/%d: %s (load %s)", round + 1, options.rounds, subject.Name(),
          LoadAverage().c_str());
      try {
        X::Start start = subject.Start();
        Sleep(seconds(options.settle));
        SpanResult one = MeasureSpan(subject.Roots(), session, options.span);
        subject.SecondWindow();
        Sleep(seconds(options.settle));
        SpanResult two = MeasureSpan(subject.Roots(), session, options.span);
        subject.Stop();
        r["mapped"].values.push_back(start.mappedMs);
        r["drawn"].values.push_back(start.drawnMs);
        r["cpu1"].values.push_back(one.treeCpu);
        r["cpux1"].values.push_back(one.withXAndWm);
        r["wake1"].values.push_back(one.wakeups);
        r["uss1"].values.push_back(one.ussMiB);
        r["procs1"].values.push_back(one.processes);
        r["cpu2"].values.push_back(two.treeCpu);
        r["cpux2"].values.push_back(two.withXAndWm);
        r["wake2"].values.push_back(two.wakeups);
        r["uss2"].values.push_back(two.ussMiB);
        r["procs2"].values.push_back(two.processes);
        r["ussAdded"].values.push_back(two.ussMiB - one.ussMiB);
        r["procsAdded"].values.push_back(two.processes - one.processes);
        for (auto [windows, span] : {std::pair{1, &one}, std::pair{2, &two}}) {
          std::string prefix = std::string(subject.Name()) + ", " + std::to_string(windows) + ": ";
          kinds[prefix + "Xvfb"]["cpu"].values.push_back(span->xCpu);
          kinds[prefix + "openbox"]["cpu"].values.push_back(span->wmCpu);
          for (auto& [kind, cpu] : span->cpuByKind) {
            kinds[prefix + kind]["cpu"].values.push_back(cpu);
            kinds[prefix + kind]["uss"].values.push_back(span->ussByKind[kind]);
            kinds[prefix + kind]["count"].values.push_back(span->countByKind[kind]);
          }
        }
        Say("  %s: start %.0f/%.0f ms; 1 window: tree %.2f%%, +X+wm %.2f%%, %.2f wake-ups/s, "
            "%.1f MiB, %d processes; 2 windows: tree %.2f%%, +X+wm %.2f%%, %.2f wake-ups/s, "
            "%.1f MiB, %d processes",
            subject.Name(), start.mappedMs, start.drawnMs, one.treeCpu, one.withXAndWm, one.wakeups,
            one.ussMiB, one.processes, two.treeCpu, two.withXAndWm, two.wakeups, two.ussMiB,
            two.processes);
      } catch (const std::exception& error) {
        Say("  %s: %s; this run is left out", subject.Name(), error.what());
        subject.Stop();
      }
    }
  }

  ActiveChatRounds(options, folder, session, subjects, site, context, results);

  // The client in-process: the guard and the allocations of steady wake-ups.
  Say("the client in-process: %d s idle, %d guard reactions", options.span, options.reactions);
  std::string out =
      Run({IDLE_BENCH, "--seconds", std::to_string(options.span), "--settle",
           std::to_string(options.settle), "--reactions", std::to_string(options.reactions)});
  auto at = out.find("result ");
  std::string inProcess;
  if (at == std::string::npos) {
    Say("idle_bench gave no result");
  } else {
    inProcess = out.substr(at, out.find('\n', at) - at);
    Say("%s", inProcess.c_str());
    auto fields = Fields(inProcess);
    results["client"]["guard"].values.push_back(std::atof(fields["guard_median_ms"].c_str()));
    results["client"]["news"].values.push_back(std::atof(fields["news_per_timer_wakeup"].c_str()));
    results["client"]["timerWakeups"].values.push_back(
        std::atof(fields["timer_wakeups_per_s"].c_str()));
  }
  std::string loadAfter = LoadAverage();

  std::string report = "Measured " + Today() + ", " + std::to_string(options.rounds) +
                       " rounds interleaved, idle spans of " + std::to_string(options.span) +
                       " s after " + std::to_string(options.settle) + " s of settling, " +
                       std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) +
                       " cores; load average before " + loadBefore + ", after " + loadAfter +
                       ". Medians, (min–max) over the rounds.\n\n" + Table(results);
  if (!inProcess.empty()) report += "\nIn-process (client): `" + inProcess + "`\n";
  report += "\nSpelling in the active chat: client " + Cell(results["client"]["chatCpu"], 3) +
            " % of a core with it, " + Cell(results["client without spelling"]["chatCpu"], 3) +
            " % without it; with ÷ without " +
            Ratio(results["client"]["chatCpu"], results["client without spelling"]["chatCpu"]) +
            ".\n";
  std::string details = "\nBy process (medians):\n\n" + Breakdown(kinds);
  std::printf("%s%s", report.c_str(), details.c_str());
  std::fflush(stdout);
  if (!options.out.empty()) {
    std::ofstream file(options.out);
    file << report << details;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = Parse(argc, argv);
  try {
    return Main(options);
  } catch (const std::exception& error) {
    Say("%s", error.what());
    return 1;
  }
}
