// The user's and the system's folders: the environment read afresh on every call, relative
// values left out, the desktop's defaults under the home folder.
#include "linux/xdg_folders.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "support.h"

using linux_tests::ScopedEnv;

namespace {

using Folders = std::vector<std::string>;

// The effective user's home folder from the password database, or "" when there is no entry. The
// second test checks against it because it cannot change that database.
std::string PasswordHome() {
  const passwd* entry = getpwuid(geteuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

// Every case sets or unsets (nullopt) all six variables, so nothing from the machine's own
// environment leaks into a case.
TEST(XdgFolders, TheEnvironmentNamesTheFoldersAndTheDefaultsFillIn) {
  struct Case {
    const char* name;
    std::optional<std::string> home, config, data, cache, configDirs, dataDirs;
    std::string wantConfig, wantData, wantCache;
    Folders wantConfigDirs, wantDataDirs;
  };
  const Folders systemData{"/usr/local/share", "/usr/share"};
  // Worked example of the last case: ":/x1::rel:/x2:" drops its empty parts and the relative
  // "rel", leaving {"/x1", "/x2"}. "/s1::./s2" keeps only "/s1", because "./s2" is relative.
  const std::vector<Case> cases = {
      {"all named",
       "/h",
       "/c",
       "/d",
       "/k",
       "/x1:/x2",
       "/s1:/s2",
       "/c",
       "/d",
       "/k",
       {"/x1", "/x2"},
       {"/s1", "/s2"}},
      {"defaults under the home folder",
       "/h",
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       std::nullopt,
       "/h/.config",
       "/h/.local/share",
       "/h/.cache",
       {"/etc/xdg"},
       systemData},
      {"relative values do not count",
       "/h",
       "c",
       "",
       "k",
       "rel::",
       "rel:",
       "/h/.config",
       "/h/.local/share",
       "/h/.cache",
       {"/etc/xdg"},
       systemData},
      {"empty parts and relative parts are left out",
       "/h",
       "/c",
       "/d",
       "/k",
       ":/x1::rel:/x2:",
       "/s1::./s2",
       "/c",
       "/d",
       "/k",
       {"/x1", "/x2"},
       {"/s1"}},
  };
  // The guards live in the loop body, so each case's variables are put back before the next case
  // sets its own.
  for (const Case& c : cases) {
    ScopedEnv home("HOME", c.home);
    ScopedEnv config("XDG_CONFIG_HOME", c.config);
    ScopedEnv data("XDG_DATA_HOME", c.data);
    ScopedEnv cache("XDG_CACHE_HOME", c.cache);
    ScopedEnv configDirs("XDG_CONFIG_DIRS", c.configDirs);
    ScopedEnv dataDirs("XDG_DATA_DIRS", c.dataDirs);
    // Every case names HOME as an absolute path, which HomeFolder must return unchanged.
    EXPECT_EQ(linux_platform::HomeFolder(), *c.home) << c.name;
    EXPECT_EQ(linux_platform::ConfigHome(), c.wantConfig) << c.name;
    EXPECT_EQ(linux_platform::DataHome(), c.wantData) << c.name;
    EXPECT_EQ(linux_platform::CacheHome(), c.wantCache) << c.name;
    EXPECT_EQ(linux_platform::ConfigDirs(), c.wantConfigDirs) << c.name;
    EXPECT_EQ(linux_platform::DataDirs(), c.wantDataDirs) << c.name;
  }
}

// Both an unset HOME and a relative one must make HomeFolder fall back on the password database.
TEST(XdgFolders, WithoutAUsableHomeVariableThePasswordDatabaseNamesTheHome) {
  for (const std::optional<std::string>& value :
       {std::optional<std::string>{}, std::optional<std::string>{"relative/home"}}) {
    ScopedEnv home("HOME", value);
    // XDG_CACHE_HOME is unset so that CacheHome has to build its default from the home folder.
    ScopedEnv cache("XDG_CACHE_HOME", std::nullopt);
    const std::string expected = PasswordHome();
    // rfind('/', 0) == 0 is a starts-with test. An absolute database home such as /home/u is
    // expected as is, with CacheHome giving /home/u/.cache. Any other value leaves both results
    // empty.
    EXPECT_EQ(linux_platform::HomeFolder(), expected.rfind('/', 0) == 0 ? expected : "");
    EXPECT_EQ(linux_platform::CacheHome(),
              expected.rfind('/', 0) == 0 ? expected + "/.cache" : std::string());
  }
}

}  // namespace
