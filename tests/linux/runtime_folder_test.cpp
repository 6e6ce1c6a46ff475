// The runtime folder: which folders can serve, the private fallback in the user's cache and what
// it refuses, the variable set once at start-up, and copies that still meet when the
// environment's folder is refused or missing.
#include "linux/runtime_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "linux/running_copies/registry.h"
#include "report/report.h"
#include "support.h"

using linux_platform::ChooseRuntimeFolder;
using linux_platform::RuntimeFolderProblem;
using linux_tests::ScopedEnv;
using linux_tests::TempDir;
using linux_tests::WriteFile;

namespace {

// Owner handed to chown in the cases marked rootOnly. Only root may give a file to another user,
// so those cases are skipped when the tests run as anyone else.
constexpr uid_t kNobody = 65534;
// Every registry in these tests uses this one window class, so FindWindow in one copy can match
// the window that another copy published.
constexpr const char* kClass = "ThunderRT6Main";

// The folder is made with 0700 and then given its mode by chmod. mkdir's mode is cut down by the
// umask, so 0777 could come out as 0755 and the open-to-everyone cases would test nothing. chmod
// also sets the sticky bit in 01777. If the folder already exists, mkdir fails quietly and chmod
// still applies the mode.
std::string MakeFolder(const std::string& path, mode_t mode) {
  mkdir(path.c_str(), 0700);
  chmod(path.c_str(), mode);
  return path;
}

// The hostile and careless runtime folders: each case makes one under `base` and returns the
// value to give $XDG_RUNTIME_DIR; `problem` appears in the reason it is refused ("" for none).
struct BadFolder {
  std::string name;
  std::function<std::string(const std::string& base)> make;
  std::string problem;
  // Set for cases that need chown to another owner; they run only when the effective user is root.
  bool rootOnly = false;
};

// The list is built once. Each lambda runs again for every test that walks it, always under a
// fresh base, so the same name "run" can serve every case without an earlier case's folder still
// being there.
const std::vector<BadFolder>& BadFolders() {
  static const std::vector<BadFolder> cases = {
      {"a file",
       [](const std::string& base) {
         WriteFile(base + "/run", "x", 0600);
         return base + "/run";
       },
       "is not a folder"},
      {"a symbolic link to a good folder",
       [](const std::string& base) {
         MakeFolder(base + "/real", 0700);
         // The link points at a folder that would itself pass, so a refusal can only come from the
         // link, not from its target.
         symlink((base + "/real").c_str(), (base + "/run").c_str());
         return base + "/run";
       },
       "is a symbolic link"},
      {"open to everyone", [](const std::string& base) { return MakeFolder(base + "/run", 0777); },
       "can be changed by other users (mode 0777)"},
      {"open to everyone, sticky",
       [](const std::string& base) { return MakeFolder(base + "/run", 01777); },
       "can be changed by other users (mode 1777)"},
      {"writable by the group",
       [](const std::string& base) { return MakeFolder(base + "/run", 0770); },
       "can be changed by other users (mode 0770)"},
      {"not writable by its owner",
       [](const std::string& base) { return MakeFolder(base + "/run", 0500); },
       "cannot be read, written and entered (mode 0500)"},
      {"not enterable at all",
       [](const std::string& base) { return MakeFolder(base + "/run", 0000); },
       "cannot be read, written and entered (mode 0000)"},
      {"missing", [](const std::string& base) { return base + "/gone"; },
       "No such file or directory"},
      {"relative", [](const std::string&) { return std::string("run"); },
       "is not an absolute path"},
      {"another user's",
       [](const std::string& base) {
         MakeFolder(base + "/run", 0700);
         (void)!chown((base + "/run").c_str(), kNobody, kNobody);
         return base + "/run";
       },
       "belongs to another user", true},
  };
  return cases;
}

// RuntimeFolderProblem returns nullopt for a folder it accepts, and otherwise a reason. Each case
// checks that the reason contains its expected part, which may be followed by more text such as
// the path.
TEST(RuntimeFolder, OnlyAPrivateFolderOfThisUsersServes) {
  for (const BadFolder& c : BadFolders()) {
    if (c.rootOnly && geteuid() != 0) continue;
    // A new TempDir for each case, so one case's "run" is never seen by the next.
    TempDir base;
    const std::optional<std::string> problem = RuntimeFolderProblem(c.make(base.path()));
    ASSERT_TRUE(problem.has_value()) << c.name;
    EXPECT_NE(problem->find(c.problem), std::string::npos) << c.name << ": " << *problem;
  }
  // Others may look, as long as they cannot change anything.
  for (mode_t mode : {0700, 0711, 0755}) {
    TempDir base;
    // 0711 and 0755 give others no write bit, so they pass, while 0770 and 0777 above do not: only
    // group and other write access counts against a folder.
    EXPECT_EQ(RuntimeFolderProblem(MakeFolder(base / "run", mode)), std::nullopt) << mode;
  }
}

// Any refused value is replaced by the fallback under the cache home, and the refusal is reported
// in one line that quotes the variable as given, the reason and the folder chosen instead.
TEST(RuntimeFolder, ARefusedValueGivesWayToAPrivateFolderInTheCacheWithOneLine) {
  for (const BadFolder& c : BadFolders()) {
    if (c.rootOnly && geteuid() != 0) continue;
    TempDir base;
    const std::string value = c.make(base.path());
    const std::string cache = base / "cache";
    const auto choice = ChooseRuntimeFolder(value.c_str(), cache);
    // The fallback's name is fixed: "velvetden-runtime" directly under the cache home passed in.
    EXPECT_EQ(choice.folder, cache + "/velvetden-runtime") << c.name;
    EXPECT_TRUE(choice.replaced) << c.name;
    // The fallback must pass the same check that refused the environment's folder, or the swap
    // would gain nothing.
    EXPECT_EQ(RuntimeFolderProblem(choice.folder), std::nullopt) << c.name;
    ASSERT_TRUE(choice.notice.has_value()) << c.name;
    EXPECT_EQ(choice.notice->find('\n'), std::string::npos) << *choice.notice;
    // For the relative case this is "XDG_RUNTIME_DIR=run": the value exactly as it was set, not a
    // resolved path.
    EXPECT_NE(choice.notice->find("XDG_RUNTIME_DIR=" + value), std::string::npos) << *choice.notice;
    EXPECT_NE(choice.notice->find(c.problem), std::string::npos) << *choice.notice;
    EXPECT_NE(choice.notice->find(choice.folder), std::string::npos) << *choice.notice;
  }
  // Unset or empty: the same folder, without a word; a good one is kept as it is.
  TempDir base;
  const std::string cache = base / "cache";
  // Unset (nullptr) and empty are treated alike. The fallback is used and replaced is true, but
  // there is no notice, because nothing was refused.
  for (const char* value : {static_cast<const char*>(nullptr), ""}) {
    const auto choice = ChooseRuntimeFolder(value, cache);
    EXPECT_EQ(choice.folder, cache + "/velvetden-runtime");
    EXPECT_TRUE(choice.replaced);
    EXPECT_EQ(choice.notice, std::nullopt);
  }
  // A folder that passes is returned unchanged, with replaced false and no notice.
  const std::string good = MakeFolder(base / "run", 0700);
  const auto kept = ChooseRuntimeFolder(good.c_str(), cache);
  EXPECT_EQ(kept.folder, good);
  EXPECT_FALSE(kept.replaced);
  EXPECT_EQ(kept.notice, std::nullopt);
}

// The cache home may itself be a link or missing. The fallback inside it is refused when anyone
// but this user could have created or changed it first. In that case a fresh folder under $TMPDIR
// serves this run alone.
TEST(RuntimeFolder, TheFallbackIsOneThatOnlyThisUserCanCreate) {
  struct Case {
    std::string name;
    std::function<std::string(const std::string& base)> make;  // returns the cache home
    // Whether MakeFallbackRuntimeFolder returns no problem for this cache home.
    bool fallbackServes;
    bool rootOnly = false;
  };
  const std::vector<Case> cases = {
      {"a cache home that is missing", [](const std::string& base) { return base + "/c/cache"; },
       true},
      {"a cache home that is a link to a private folder",
       [](const std::string& base) {
         MakeFolder(base + "/elsewhere", 0700);
         symlink((base + "/elsewhere").c_str(), (base + "/cache").c_str());
         return base + "/cache";
       },
       true},
      {"a cache home anyone may write to, like /tmp",
       [](const std::string& base) { return MakeFolder(base + "/cache", 01777); }, false},
      {"a cache home the group may write to",
       [](const std::string& base) { return MakeFolder(base + "/cache", 0770); }, false},
      {"a cache home that is a file",
       [](const std::string& base) {
         WriteFile(base + "/cache", "x", 0600);
         return base + "/cache";
       },
       false},
      {"the fallback made first as a link",
       [](const std::string& base) {
         MakeFolder(base + "/cache", 0700);
         MakeFolder(base + "/mine", 0700);
         // A link planted where the fallback should be is refused, even though its target is
         // private.
         symlink((base + "/mine").c_str(), (base + "/cache/velvetden-runtime").c_str());
         return base + "/cache";
       },
       false},
      {"the fallback left open to the group",
       [](const std::string& base) {
         MakeFolder(base + "/cache", 0700);
         MakeFolder(base + "/cache/velvetden-runtime", 0770);
         return base + "/cache";
       },
       false},
      {"the fallback made first by another user",
       [](const std::string& base) {
         MakeFolder(base + "/cache", 0700);
         MakeFolder(base + "/cache/velvetden-runtime", 0700);
         (void)!chown((base + "/cache/velvetden-runtime").c_str(), kNobody, kNobody);
         return base + "/cache";
       },
       false, true},
      {"a cache home of another user's",
       [](const std::string& base) {
         MakeFolder(base + "/cache", 0700);
         (void)!chown((base + "/cache").c_str(), kNobody, kNobody);
         return base + "/cache";
       },
       false, true},
  };
  for (const Case& c : cases) {
    if (c.rootOnly && geteuid() != 0) continue;
    TempDir base;
    TempDir temporary;
    // TMPDIR points at a new folder, so the last-resort folder lands where the prefix check can
    // find it and is removed with the TempDir.
    ScopedEnv tmpdir("TMPDIR", temporary.path());
    const std::string cache = c.make(base.path());
    const auto fallback = linux_platform::MakeFallbackRuntimeFolder(cache);
    EXPECT_EQ(fallback.problem == std::nullopt, c.fallbackServes)
        << c.name << ": " << fallback.problem.value_or("");

    // With the environment's folder refused as well, a fresh folder stands in for this run.
    const auto choice = ChooseRuntimeFolder((base / "no-such-folder").c_str(), cache);
    // Whatever the cache home, the folder finally chosen passes the check.
    EXPECT_EQ(RuntimeFolderProblem(choice.folder), std::nullopt) << c.name << ": " << choice.folder;
    EXPECT_TRUE(choice.replaced) << c.name;
    ASSERT_TRUE(choice.notice.has_value()) << c.name;
    EXPECT_EQ(choice.notice->find('\n'), std::string::npos) << *choice.notice;
    if (c.fallbackServes) {
      EXPECT_EQ(choice.folder, fallback.folder) << c.name;
    } else {
      // rfind(prefix, 0) == 0 tests for a prefix. The name goes on after "velvetden-runtime-" with
      // a part that differs between runs.
      EXPECT_EQ(choice.folder.rfind(temporary.path() + "/velvetden-runtime-", 0), 0u)
          << c.name << ": " << choice.folder;
      // A per-run folder cannot be shared, so the notice warns that copies will not meet.
      EXPECT_NE(choice.notice->find("other running copies are not found"), std::string::npos)
          << *choice.notice;
    }
  }
}

TEST(RuntimeFolder, SettlingChangesTheVariableOnlyWhenItCannotServeAndSaysSoOnce) {
  TempDir base;
  // XDG_CACHE_HOME is pointed under base, so the fallback is created inside the test's own folder.
  ScopedEnv cache("XDG_CACHE_HOME", base / "cache");
  {
    WriteFile(base / "file", "x", 0600);
    ScopedEnv runtime("XDG_RUNTIME_DIR", base / "file");
    // report::Capture collects the reports made while it is in scope. One Capture per block keeps
    // each block's reports apart.
    const report::Capture reports;
    const std::string folder = linux_platform::SettleRuntimeFolder();
    EXPECT_EQ(folder, base / "cache/velvetden-runtime");
    // SettleRuntimeFolder writes the chosen folder back into the environment, so later getenv
    // calls see the fallback instead of the file.
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), folder);
    const std::vector<std::string> said = reports.Texts();
    // Exactly one report, and it begins with the variable's name.
    ASSERT_EQ(said.size(), 1u) << testing::PrintToString(said);
    EXPECT_EQ(said[0].rfind("XDG_RUNTIME_DIR=", 0), 0u) << said[0];
  }
  {
    const std::string good = MakeFolder(base / "run", 0700);
    ScopedEnv runtime("XDG_RUNTIME_DIR", good);
    const report::Capture reports;
    EXPECT_EQ(linux_platform::SettleRuntimeFolder(), good);
    // A folder that passes produces no report and leaves the variable as it was.
    EXPECT_EQ(reports.Texts(), std::vector<std::string>{});
    EXPECT_EQ(std::getenv("XDG_RUNTIME_DIR"), good);
  }
}

// Copies that find no usable $XDG_RUNTIME_DIR meet in the user's cache, where nobody else can
// have made their folder first; in particular not in a folder under /tmp named after the user.
TEST(RuntimeFolder, CopiesStillMeetWhenTheEnvironmentsFolderIsRefusedOrMissing) {
  // What another user could do before this user's first start, where the copies used to meet
  // without a runtime folder.
  const std::string squatted = "/tmp/velvetden-" + std::to_string(geteuid());
  // The squatted folder is made only as root, because only root can chown it to kNobody. mkdir
  // must also succeed, so a folder that already existed is never taken over or removed at the end.
  const bool squat = geteuid() == 0 && mkdir(squatted.c_str(), 0700) == 0;
  if (squat) (void)!chown(squatted.c_str(), kNobody, kNobody);

  std::vector<BadFolder> cases = BadFolders();
  // Added to the shared cases. Its empty value becomes an unset variable in the ScopedEnv below.
  cases.push_back({"unset", [](const std::string&) { return std::string(); }, ""});
  for (const BadFolder& c : cases) {
    if (c.rootOnly && geteuid() != 0) continue;
    TempDir base;
    const std::string value = c.make(base.path());
    ScopedEnv runtime("XDG_RUNTIME_DIR",
                      value.empty() ? std::nullopt : std::optional<std::string>(value));
    ScopedEnv cache("XDG_CACHE_HOME", base / "cache");
    const std::string folder = linux_platform::DefaultCopiesFolder();
    // Even with a folder under /tmp owned by another user, the copies folder lies under the
    // cache-home fallback.
    EXPECT_EQ(folder.rfind(base / "cache/velvetden-runtime/velvetden/", 0), 0u)
        << c.name << ": " << folder;

    // Two registries on the same folder stand in for two running copies.
    linux_platform::CopyRegistry first(folder);
    linux_platform::CopyRegistry second(folder);
    EXPECT_TRUE(first.Usable()) << c.name;
    // Start returns whether another copy was already there: false for the first, true for the
    // second.
    EXPECT_FALSE(first.Start(kClass, "VelvetDen")) << c.name;
    EXPECT_TRUE(second.Start(kClass, "unwanted instance")) << c.name << ": the rule is off";
    // The second copy finds the first copy's application window by its title, which shows they
    // meet in the same folder.
    EXPECT_EQ(second.FindWindow(kClass, "VelvetDen"), first.AppWindow()) << c.name;
  }
  if (squat) {
    std::error_code ignored;
    std::filesystem::remove_all(squatted, ignored);
  }
}

}  // namespace
