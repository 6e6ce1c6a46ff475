// Starting programs: verbatim argument vectors, detachment, no shell, no zombies, clear failures,
// and the choice of the Internet settings program.
#include "linux/spawn.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "report/report.h"
#include "support.h"

using linux_platform::FindProgram;
using linux_platform::StartDetached;
using linux_tests::ReadFile;
using linux_tests::ScopedEnv;
using linux_tests::TempDir;
using linux_tests::WriteFile;

namespace {

using Words = std::vector<std::string>;

// Waits for a file that a started program writes; "" when it has not appeared in time.
std::string AwaitFile(const std::string& path) {
  // Polls every 5 ms for up to 5 s and returns the file's text as soon as the file exists.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    if (access(path.c_str(), F_OK) == 0) return ReadFile(path);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return "";
}

// Looks for a line "name value" in the record. The "\n" in front of both the record and the key
// lets the first line match and stops a name from matching the end of a longer one. For "sid
// 12\npgrp 9\n" and "pgrp", at is 7 and start is 12, which gives "9".
std::string Fact(const std::string& record, const std::string& name) {
  const std::string key = "\n" + name + " ";
  const std::size_t at = ("\n" + record).find(key);
  if (at == std::string::npos) return "";
  const std::size_t start = at + key.size() - 1;
  return record.substr(start, record.find('\n', start) - start);
}

// Collects, in order, the text after "arg " on each line that starts with it.
Words Arguments(const std::string& record) {
  Words args;
  std::size_t start = 0;
  while (start < record.size()) {
    std::size_t end = record.find('\n', start);
    std::string line = record.substr(start, end - start);
    if (line.rfind("arg ", 0) == 0) args.push_back(line.substr(4));
    start = end + 1;
  }
  return args;
}

// Processes whose parent is this one.
std::vector<pid_t> Children() {
  // Scans /proc for processes whose parent is this test. Each stat line is read after its last
  // ')', because the command name in parentheses may itself contain spaces or ')'. After that come
  // the state and then the parent's id. Entries whose stat text has no ')' are skipped.
  std::vector<pid_t> children;
  DIR* proc = opendir("/proc");
  while (const dirent* entry = readdir(proc)) {
    const std::string stat = ReadFile(std::string("/proc/") + entry->d_name + "/stat");
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    int parent = 0;
    char state = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &parent) == 2 &&
        parent == getpid()) {
      children.push_back(std::stoi(entry->d_name));
    }
  }
  closedir(proc);
  return children;
}

TEST(StartDetached, HandsEveryArgumentOverVerbatimDetachedAndReaped) {
  TempDir dir;
  const std::string out = dir / "record";
  const std::string marker = dir / "marker";
  // The arguments include shell substitutions, operators, quotes, a backslash, an empty string and
  // a URL with '&' and '#'. If any shell ran them, touch would create the marker.
  const Words args = {"two words",
                      "$(touch " + marker + "); `touch " + marker + "` | & ; > < *",
                      "'single' \"double\" \\",
                      "",
                      "--flag=x y",
                      "http://example.org/?a=1&b=2#top"};
  // The recording program comes first, then the file it writes its record to, then the arguments
  // it is to record.
  Words argv = {VELVETDEN_RECORD_ARGS, out};
  argv.insert(argv.end(), args.begin(), args.end());

  ASSERT_TRUE(StartDetached(argv));
  const std::string record = AwaitFile(out);
  ASSERT_FALSE(record.empty()) << "the program did not run";
  EXPECT_EQ(Arguments(record), args);
  EXPECT_EQ(access(marker.c_str(), F_OK), -1) << "a shell interpreted the arguments";
  // A different session, process group and parent show that the program was detached from the
  // test.
  EXPECT_NE(Fact(record, "sid"), std::to_string(getsid(0)));
  EXPECT_NE(Fact(record, "pgrp"), std::to_string(getpgrp()));
  EXPECT_NE(Fact(record, "ppid"), std::to_string(getpid()));
  // The record reports stdin-null as "1", meaning the started program's standard input was the
  // null device.
  EXPECT_EQ(Fact(record, "stdin-null"), "1");
  // No child of the test remains, not even a finished one, so whatever StartDetached started in
  // between has been reaped.
  EXPECT_TRUE(Children().empty()) << "a child of this process is left over";
}

TEST(StartDetached, SearchesPathForANameWithoutASlash) {
  TempDir dir;
  std::filesystem::copy_file(VELVETDEN_RECORD_ARGS, dir / "velvet-recorder");
  chmod((dir / "velvet-recorder").c_str(), 0755);
  // PATH holds a folder that does not exist and an empty entry before the real folder. The search
  // must pass over both and find the program by its name.
  ScopedEnv path("PATH", "/nonexistent::" + dir.path());
  ASSERT_TRUE(StartDetached({"velvet-recorder", dir / "record", "http://example.org/"}));
  EXPECT_EQ(Arguments(AwaitFile(dir / "record")), Words{"http://example.org/"});
}

TEST(StartDetached, FailsWithOneLineOnStderr) {
  TempDir dir;
  const std::string marker = dir / "marker";
  WriteFile(dir / "plain-text", "not a program\n", 0644);
  // Executable, but without a #! line: a shell would run it; the kernel refuses it.
  WriteFile(dir / "no-shebang", "touch " + marker + "\n", 0755);
  struct Case {
    std::string name;
    Words argv;
  };
  const std::vector<Case> cases = {
      {"not in PATH", {"velvetden-no-such-program", "x"}},
      {"no such path", {dir / "missing/program"}},
      {"a folder", {dir.path()}},
      {"not executable", {dir / "plain-text"}},
      {"no #! line", {dir / "no-shebang"}},
      {"empty program name", {""}},
      {"nothing at all", {}},
      {"zero byte in an argument", {VELVETDEN_RECORD_ARGS, std::string("a\0b", 3)}},
  };
  for (const Case& c : cases) {
    const report::Capture reports;
    const bool started = StartDetached(c.argv);
    EXPECT_FALSE(started) << c.name;
    const std::vector<std::string> said = reports.Texts();
    // Each failure gives exactly one report, starting with "cannot start ".
    ASSERT_EQ(said.size(), 1u) << c.name << ": " << testing::PrintToString(said);
    EXPECT_EQ(said[0].rfind("cannot start ", 0), 0u) << c.name << ": " << said[0];
  }
  // Gives a shell, had one been started by mistake, time to create the marker before the check.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(access(marker.c_str(), F_OK), -1) << "the file went to a shell";
  EXPECT_TRUE(Children().empty());
}

TEST(FindProgram, SearchesLikeExecvpWithoutTheWorkingFolder) {
  TempDir dir;
  WriteFile(dir / "a/tool", "#!/bin/sh\n", 0755);
  WriteFile(dir / "b/tool", "#!/bin/sh\n", 0755);
  WriteFile(dir / "a/data", "x", 0644);
  // a/data is not executable, so the search moves on to the executable b/data. In the same way,
  // the folder a/folder is passed over for the file b/folder.
  WriteFile(dir / "b/data", "#!/bin/sh\n", 0755);
  std::filesystem::create_directories(dir / "a/folder");
  WriteFile(dir / "b/folder", "#!/bin/sh\n", 0755);
  WriteFile(dir / "here", "#!/bin/sh\n", 0755);
  const std::string path = dir / "a" + ":" + dir / "b";
  struct Case {
    std::string name;
    std::string pathValue;
    std::optional<std::string> found;
  };
  // A name with a slash is taken as it is, even with an empty PATH, but only if it is executable.
  // An empty name is never found.
  const std::vector<Case> cases = {
      {"tool", path, dir / "a/tool"},     {"data", path, dir / "b/data"},
      {"folder", path, dir / "b/folder"}, {"missing", path, std::nullopt},
      {dir / "here", "", dir / "here"},   {dir / "a/data", path, std::nullopt},
      {"", path, std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(FindProgram(c.name, c.pathValue), c.found) << c.name;

  // An empty entry would mean the working folder; it is not searched.
  const auto old = std::filesystem::current_path();
  // The working folder holds "here", and PATH has empty entries at both ends. The search still
  // fails, so empty entries are not read as the working folder.
  std::filesystem::current_path(dir.path());
  EXPECT_EQ(FindProgram("here", ":" + dir / "a" + ":"), std::nullopt);
  std::filesystem::current_path(old);
}

TEST(InternetSettings, TheCurrentDesktopsProgramsComeFirst) {
  struct Case {
    std::string desktop;
    Words first;
  };
  const std::vector<Case> cases = {
      {"GNOME", {"gnome-control-center", "network"}},
      {"ubuntu:GNOME", {"gnome-control-center", "network"}},
      {"KDE", {"kcmshell6", "kcm_proxy"}},
      {"X-Cinnamon", {"cinnamon-settings", "network"}},
      {"MATE", {"mate-network-properties"}},
      {"", {"gnome-control-center", "network"}},
      {"XFCE", {"gnome-control-center", "network"}},
  };
  for (const Case& c : cases) {
    const auto candidates = linux_platform::InternetSettingsCandidates(c.desktop);
    // Every list ends with nm-connection-editor and holds no duplicates. "ubuntu:GNOME" is a
    // colon-separated list, and unknown or empty desktops begin with the GNOME program.
    ASSERT_FALSE(candidates.empty());
    EXPECT_EQ(candidates.front(), c.first) << c.desktop;
    EXPECT_EQ(candidates.back(), Words{"nm-connection-editor"}) << c.desktop;
    auto sorted = candidates;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << c.desktop;
  }
}

TEST(InternetSettings, StartsTheFirstInstalledProgramOrReportsNone) {
  struct Case {
    std::string desktop;
    Words installed;
    std::string started;  // "" when nothing can be started
  };
  // On KDE kcmshell6 is absent, so kcmshell5 is the next candidate. For XFCE the trailing space
  // comes from the script printing "$*" with no arguments.
  const std::vector<Case> cases = {
      {"KDE", {"kcmshell5", "nm-connection-editor", "gnome-control-center"}, "kcmshell5 kcm_proxy"},
      {"GNOME", {"kcmshell5", "gnome-control-center"}, "gnome-control-center network"},
      {"XFCE", {"nm-connection-editor"}, "nm-connection-editor "},
      {"GNOME", {}, ""},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string out = dir / "started";
    for (const std::string& program : c.installed) {
      // Each fake program writes its own name and arguments into the out file.
      WriteFile(dir / ("bin/" + program), "#!/bin/sh\necho \"${0##*/} $*\" > '" + out + "'\n",
                0755);
    }
    // The bin folder is made even when nothing is installed, so that PATH names a real folder.
    std::filesystem::create_directories(dir / "bin");
    // PATH holds only the test's folder, so no program installed on the system can be found.
    ScopedEnv path("PATH", dir / "bin");
    ScopedEnv desktop("XDG_CURRENT_DESKTOP", c.desktop);
    const report::Capture reports;
    const bool started = linux_platform::OpenInternetSettings();
    if (c.started.empty()) {
      EXPECT_FALSE(started) << c.desktop;
      EXPECT_EQ(reports.Texts(),
                std::vector<std::string>{"no Internet settings program is installed"});
    } else {
      EXPECT_TRUE(started) << c.desktop;
      EXPECT_EQ(AwaitFile(out), c.started + "\n") << c.desktop;
    }
  }
}

}  // namespace
