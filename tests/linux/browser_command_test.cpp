// The default browser: Exec splitting, unwrapping, and the lookup over a fixture desktop's
// mimeapps.list and desktop files, read back as the command text the registry gives.
#include "linux/browser_command.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "modules/OpenURLBas.h"
#include "runtime/emulated/command_text.h"
#include "support.h"

using linux_platform::SplitExec;
using linux_platform::UnwrapLauncher;
using linux_tests::ScopedEnv;
using linux_tests::TempDir;
using linux_tests::WriteFile;
using runtime::emulated::FormatCommandText;

namespace {

using Words = std::vector<std::string>;

// The default handler as the registry gives it to the launcher: a command text.
std::optional<std::string> CommandText(std::optional<Words> argv) {
  // An absent argument vector stays absent; a present one still yields nothing when
  // FormatCommandText refuses it, as the case of a program holding a double quote expects.
  if (!argv) return std::nullopt;
  return FormatCommandText(*argv);
}

TEST(SplitExec, SplitsWordsByTheDesktopEntryQuotingRules) {
  struct Case {
    std::string exec;
    std::optional<Words> words;
  };
  const std::vector<Case> cases = {
      {"firefox %u", Words{"firefox", "%u"}},
      {"  firefox\t--new-window  %u ", Words{"firefox", "--new-window", "%u"}},
      {R"("/opt/My Browser/browse" %U)", Words{"/opt/My Browser/browse", "%U"}},
      {R"(run "a \"quoted\" \`word\` \$HOME \\ end")",
       Words{"run", R"(a "quoted" `word` $HOME \ end)"}},
      {R"(run "keep \n as is")", Words{"run", R"(keep \n as is)"}},
      {R"(run 'single $quoted "text"')", Words{"run", R"(single $quoted "text")"}},
      {R"(run a\ b c)", Words{"run", "a b", "c"}},
      {R"(run pre"fix"post)", Words{"run", "prefixpost"}},
      {R"(run "")", Words{"run", ""}},
      {"run ;|&<>", Words{"run", ";|&<>"}},
      {R"(run "unclosed)", std::nullopt},
      {"run 'unclosed", std::nullopt},
      {R"(run trailing\)", std::nullopt},
      {std::string("run nul\0byte", 12), std::nullopt},
      {"", std::nullopt},
      {" \t ", std::nullopt},
  };
  // Streaming c.exec names the failing case in the test's output.
  for (const Case& c : cases) EXPECT_EQ(SplitExec(c.exec), c.words) << c.exec;
}

// The cases show which words are removed and which inputs are refused. Field codes %d and %m are
// dropped, while %u stays. env is peeled with its assignments and its options -i, -u X, --unset=Y,
// -C dir and --, even when env calls env again. env -S, an unknown option, or an env with no
// program after it is refused. A bare "%d" is refused too, since nothing is left once the code is
// dropped.
TEST(UnwrapLauncher, RemovesWrappersAndRefusesWhatCannotRunAsAnArgumentVector) {
  // The first folder is the user's exports and the second the system's; the flatpak cases show the
  // user's folder being tried first unless --system is given.
  const linux_platform::FlatpakExportDirs exports{"/home/u/.local/share/flatpak/exports/bin",
                                                  "/var/lib/flatpak/exports/bin"};
  const std::set<std::string> existing = {"/home/u/.local/share/flatpak/exports/bin/org.user.App",
                                          "/var/lib/flatpak/exports/bin/org.user.App",
                                          "/var/lib/flatpak/exports/bin/org.mozilla.firefox"};
  // Only the three paths in existing count as present, so a flatpak case succeeds or is refused by
  // which exports folder holds the app id.
  auto exists = [&](const std::string& path) { return existing.count(path) != 0; };
  struct Case {
    Words argv;
    std::optional<Words> result;
  };
  // flatpak run becomes the exported launcher, and its own options and the @@u/@@ forwarding
  // markers are dropped. With --user, an app exported only to the system is refused, as are an id
  // with "../", --installation, a missing id and an app that is not exported. "flatpak --version"
  // has no run, so it stays as given. A shell with -c is refused, even behind env.
  const std::vector<Case> cases = {
      {{"firefox", "%u"}, Words{"firefox", "%u"}},
      {{"browser", "%d", "%u", "%m"}, Words{"browser", "%u"}},
      {{"env", "A=1", "B=two words", "firefox", "%u"}, Words{"firefox", "%u"}},
      {{"/usr/bin/env", "-i", "-u", "X", "--unset=Y", "-C", "/tmp", "--", "A=1", "ff", "%u"},
       Words{"ff", "%u"}},
      {{"env", "env", "A=1", "env", "B=2", "browser"}, Words{"browser"}},
      {{"env", "-S", "firefox %u"}, std::nullopt},
      {{"env", "--frobnicate", "firefox"}, std::nullopt},
      {{"env", "A=1"}, std::nullopt},
      {{"env"}, std::nullopt},
      {{"/usr/bin/flatpak", "run", "--branch=stable", "--arch=x86_64", "--command=firefox",
        "--file-forwarding", "org.mozilla.firefox", "@@u", "%u", "@@"},
       Words{"/var/lib/flatpak/exports/bin/org.mozilla.firefox", "%u"}},
      {{"flatpak", "run", "--branch", "beta", "org.user.App", "--private", "%U"},
       Words{"/home/u/.local/share/flatpak/exports/bin/org.user.App", "--private", "%U"}},
      {{"flatpak", "run", "--system", "org.user.App", "%u"},
       Words{"/var/lib/flatpak/exports/bin/org.user.App", "%u"}},
      {{"flatpak", "run", "--user", "org.mozilla.firefox", "%u"}, std::nullopt},
      {{"env", "GTK_THEME=dark", "flatpak", "run", "org.mozilla.firefox", "%u"},
       Words{"/var/lib/flatpak/exports/bin/org.mozilla.firefox", "%u"}},
      {{"flatpak", "run", "org.not.Installed", "%u"}, std::nullopt},
      {{"flatpak", "run", "../../bin/sh", "%u"}, std::nullopt},
      {{"flatpak", "run", "--installation=extra", "org.user.App"}, std::nullopt},
      {{"flatpak", "run"}, std::nullopt},
      {{"flatpak", "--version"}, Words{"flatpak", "--version"}},
      {{"sh", "-c", "firefox \"$1\"", "sh", "%u"}, std::nullopt},
      {{"/bin/bash", "-c", "firefox"}, std::nullopt},
      {{"env", "A=1", "dash", "-c", "x"}, std::nullopt},
      {{"%d"}, std::nullopt},
  };
  // PrintToString puts the argument vector of a failing case into the output.
  for (const Case& c : cases) {
    EXPECT_EQ(UnwrapLauncher(c.argv, exports, exists), c.result) << testing::PrintToString(c.argv);
  }
}

// Each vector must survive the round trip: CutExecutablePath gives back the program, and the rest
// of the text, split as an Exec value, gives back the other arguments.
TEST(FormatCommandText, TheLauncherCutsOutTheProgramAndTheArgumentsSplitBack) {
  for (const Words& argv : std::vector<Words>{
           {"firefox", "%u"},
           {"/opt/My Browser/browse", "--profile", "/home/u/My Profile", "%U"},
           {"/opt/odd\\dir/b'rowse", "it's", "$HOME", "`x`", "\\"},
           {" leading space"},
       }) {
    const std::optional<std::string> text = FormatCommandText(argv);
    ASSERT_TRUE(text) << testing::PrintToString(argv);
    EXPECT_EQ(modules::CutExecutablePath(*text), argv.front()) << *text;
    // A program holding a space is written inside double quotes, which adds two characters:
    // "/opt/My Browser/browse" has 22 characters, so 24 are cut.
    const std::size_t programLength =
        argv.front().find(' ') != std::string::npos ? argv.front().size() + 2 : argv.front().size();
    // The "x" takes the program's place as the first word, so the arguments split as later words;
    // the first word is then dropped.
    const std::optional<Words> rest = SplitExec("x" + text->substr(programLength));
    ASSERT_TRUE(rest) << *text;
    EXPECT_EQ(Words(rest->begin() + 1, rest->end()), Words(argv.begin() + 1, argv.end())) << *text;
  }
}

// A desktop in a temporary folder whose name holds a space.
class FixtureDesktop : public testing::Test {
 protected:
  // Each location set here points into the one temporary root, so lookups read only the fixture's
  // files.
  FixtureDesktop() {
    where.configHome = root / "config";
    where.configDirs = {root / "etc-xdg"};
    where.dataHome = root / "data";
    where.dataDirs = {root / "share1", root / "share2"};
    where.path = root / "bin";
    where.systemFlatpakExports = root / "system-exports";
  }

  // Files go under root, with mode 0644 unless a caller asks otherwise.
  void Write(const std::string& relative, const std::string& text, mode_t mode = 0644) {
    WriteFile(root / relative, text, mode);
  }
  // more is appended after the Exec line, for keys such as Hidden or TryExec.
  static std::string Entry(const std::string& exec, const std::string& more = "") {
    return "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + exec + "\n" + more;
  }
  // ids becomes the http scheme's value under [Default Applications], so a ';'-separated list
  // gives the ids in order.
  static std::string Defaults(const std::string& ids) {
    return "[Default Applications]\nx-scheme-handler/http=" + ids + "\n";
  }
  // The http default is looked up in the fixture's locations and rendered as the launcher's
  // command text.
  std::optional<std::string> Command() {
    return CommandText(linux_platform::DefaultHandler("x-scheme-handler/http", where));
  }

  // The prefix puts a space in every path under root, so a program under it, like an exported
  // flatpak launcher, comes back quoted.
  TempDir root{"velvet den-"};
  // The constructor fills where, and the tests that make their own roots set it again for each
  // case.
  linux_platform::XdgLocations where;
};

TEST_F(FixtureDesktop, BuildsTheCommandTextOfTheDefaultEntry) {
  struct Case {
    std::string name;
    std::map<std::string, std::string> files;  // under the fixture's root
    // These become where.desktops, the current desktops whose own lists, such as
    // gnome-mimeapps.list, come before mimeapps.list.
    std::vector<std::string> desktops;
    std::optional<std::string> command;  // "{root}" stands for the fixture's root
  };
  // ff names browser.desktop as the http default; most cases share it.
  const std::string ff = Defaults("browser.desktop");
  // Several cases depend on the order of lookup. A Hidden=true entry in data home hides the same
  // id in share1, so the lookup moves on to the next id. A TryExec program missing from where.path
  // skips its entry. The user's list beats those in etc-xdg and the data folders. A dash in an id
  // may name a subfolder (kde-konqueror.desktop), but ids that would reach outside the
  // applications folder are refused. The key file first turns "\\" into "\" and "\s" into a space,
  // and only then does Exec quoting apply.
  const std::vector<Case> cases = {
      {"plain",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry("firefox-esr %u")}},
       {},
       "firefox-esr %u"},
      {"quoted path with spaces",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop",
         Entry(R"("/opt/My Browser/browse" --new-window %U)")}},
       {},
       R"("/opt/My Browser/browse" --new-window %U)"},
      {"key file escapes, then Exec quoting",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry(R"("/opt/My\\$Browser/browse"\s%u)")}},
       {},
       "/opt/My$Browser/browse %u"},
      {"program holding a double quote",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry(R"("/opt/a\\"b/browse" %u)")}},
       {},
       std::nullopt},
      {"env wrapper",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry("env MOZ_ENABLE_WAYLAND=1 firefox %u")}},
       {},
       "firefox %u"},
      {"snap style",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop",
         Entry("env BAMF_DESKTOP_FILE_HINT=/var/lib/snapd/desktop/applications/ff.desktop "
               "/snap/bin/firefox %u")}},
       {},
       "/snap/bin/firefox %u"},
      {"flatpak, user installation",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop",
         Entry("/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=firefox "
               "--file-forwarding org.mozilla.firefox @@u %u @@")},
        {"data/flatpak/exports/bin/org.mozilla.firefox", "#!/bin/sh\n"}},
       {},
       R"("{root}/data/flatpak/exports/bin/org.mozilla.firefox" %u)"},
      {"flatpak, system installation",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry("flatpak run org.mozilla.firefox %u")},
        {"system-exports/org.mozilla.firefox", "#!/bin/sh\n"}},
       {},
       R"("{root}/system-exports/org.mozilla.firefox" %u)"},
      {"flatpak app not exported",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry("flatpak run org.mozilla.firefox %u")}},
       {},
       std::nullopt},
      {"through a shell",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry(R"(sh -c "firefox %u")")}},
       {},
       std::nullopt},
      {"first listed id not installed",
       {{"config/mimeapps.list", Defaults("gone.desktop;browser.desktop;")},
        {"share1/applications/browser.desktop", Entry("chromium %U")}},
       {},
       "chromium %U"},
      {"hidden entry shadows the system's",
       {{"config/mimeapps.list", Defaults("browser.desktop;other.desktop")},
        {"data/applications/browser.desktop", Entry("firefox %u", "Hidden=true\n")},
        {"share1/applications/browser.desktop", Entry("firefox %u")},
        {"share2/applications/other.desktop", Entry("other-browser %u")}},
       {},
       "other-browser %u"},
      {"TryExec not installed",
       {{"config/mimeapps.list", Defaults("browser.desktop;other.desktop")},
        {"data/applications/browser.desktop", Entry("firefox %u", "TryExec=not-installed-here\n")},
        {"data/applications/other.desktop", Entry("other-browser %u", "TryExec=present\n")},
        {"bin/present", "#!/bin/sh\n"}},
       {},
       "other-browser %u"},
      {"user settings before the system's",
       {{"share2/applications/mimeapps.list", Defaults("system.desktop")},
        {"etc-xdg/mimeapps.list", Defaults("site.desktop")},
        {"config/mimeapps.list", Defaults("user.desktop")},
        {"share2/applications/system.desktop", Entry("system-browser %u")},
        {"share2/applications/site.desktop", Entry("site-browser %u")},
        {"share2/applications/user.desktop", Entry("user-browser %u")}},
       {},
       "user-browser %u"},
      {"system list when the user has none",
       {{"share2/applications/mimeapps.list", Defaults("system.desktop")},
        {"share2/applications/system.desktop", Entry("system-browser %u")}},
       {},
       "system-browser %u"},
      {"desktop's own list first",
       {{"config/mimeapps.list", ff},
        {"config/gnome-mimeapps.list", Defaults("gnome-web.desktop")},
        {"data/applications/browser.desktop", Entry("firefox %u")},
        {"data/applications/gnome-web.desktop", Entry("epiphany %u")}},
       {"gnome"},
       "epiphany %u"},
      {"another desktop's list is ignored",
       {{"config/mimeapps.list", ff},
        {"config/kde-mimeapps.list", Defaults("konqueror.desktop")},
        {"data/applications/browser.desktop", Entry("firefox %u")},
        {"data/applications/konqueror.desktop", Entry("konqueror %u")}},
       {"gnome"},
       "firefox %u"},
      {"id naming a subfolder",
       {{"config/mimeapps.list", Defaults("kde-konqueror.desktop")},
        {"share1/applications/kde/konqueror.desktop", Entry("konqueror %u")}},
       {},
       "konqueror %u"},
      {"id leaving the folder",
       {{"config/mimeapps.list", Defaults("../evil.desktop")},
        {"data/evil.desktop", Entry("evil %u")}},
       {},
       std::nullopt},
      {"id climbing out through dashed parent folders",
       {{"config/mimeapps.list", Defaults("kde-..-..-evil.desktop")},
        {"share1/applications/kde/konqueror.desktop", Entry("konqueror %u")},
        {"share1/evil.desktop", Entry("evil %u")}},
       {},
       std::nullopt},
      {"not an application",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop",
         "[Desktop Entry]\nType=Link\nName=x\nURL=http://example.org/\nExec=firefox\n"}},
       {},
       std::nullopt},
      {"no Exec",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", "[Desktop Entry]\nType=Application\n"}},
       {},
       std::nullopt},
      {"unclosed quote in Exec",
       {{"config/mimeapps.list", ff},
        {"data/applications/browser.desktop", Entry(R"("firefox %u)")}},
       {},
       std::nullopt},
      {"no default for the scheme",
       {{"config/mimeapps.list", "[Default Applications]\ntext/html=browser.desktop\n"},
        {"data/applications/browser.desktop", Entry("firefox %u")}},
       {},
       std::nullopt},
      {"not a key file",
       {{"config/mimeapps.list", "this is not\x01 a key file\n"},
        {"data/applications/browser.desktop", Entry("firefox %u")}},
       {},
       std::nullopt},
      {"nothing at all", {}, {}, std::nullopt},
  };
  // Each case makes a fresh caseRoot and points where at it, so no files of an earlier case are
  // present.
  for (const Case& c : cases) {
    TempDir caseRoot{"velvet den-"};
    where.configHome = caseRoot / "config";
    where.configDirs = {caseRoot / "etc-xdg"};
    where.dataHome = caseRoot / "data";
    where.dataDirs = {caseRoot / "share1", caseRoot / "share2"};
    where.path = caseRoot / "bin";
    where.systemFlatpakExports = caseRoot / "system-exports";
    where.desktops = c.desktops;
    for (const auto& [relative, text] : c.files) {
      // Files under bin/ or with "exports" in their path are written executable, since they are
      // the programs that TryExec and the exported flatpak launchers name.
      const bool program =
          relative.rfind("bin/", 0) == 0 || relative.find("exports") != std::string::npos;
      WriteFile(caseRoot / relative, text, program ? 0755 : 0644);
    }
    std::optional<std::string> expected = c.command;
    if (expected) {
      // Only the first "{root}" is replaced; 6 is the length of "{root}".
      if (auto at = expected->find("{root}"); at != std::string::npos) {
        expected->replace(at, 6, caseRoot.path());
      }
    }
    EXPECT_EQ(CommandText(linux_platform::DefaultHandler("x-scheme-handler/http", where)), expected)
        << c.name;
  }
}

// Desktop ids with many dashes against folders that answer to many of their prefixes: every dash
// may be a folder separator, and a lookup that tried each split anew would double its time with
// each dash. Each lookup here must end quickly, with the answer the folders give.
TEST_F(FixtureDesktop, ManyDashesAgainstNestedFoldersAreResolvedQuickly) {
  // With 32 dashes, each of which may or may not be a separator, a lookup that tried every split
  // would face about 2^32 paths.
  constexpr int kDashes = 32;
  // Joins times copies of piece with separator: repeat("a", 3, "-") gives "a-a-a", and zero times
  // gives "".
  auto repeat = [](const std::string& piece, int times, const std::string& separator) {
    std::string text;
    for (int i = 0; i < times; ++i) text += (i == 0 ? "" : separator) + piece;
    return text;
  };
  // 31 dashes between the 32 "a"s plus the trailing one make 32 dashes.
  const std::string dashes = repeat("a", kDashes, "-") + "-";  // "a-a-...-a-"
  struct Case {
    std::string name;
    // Folders and symbolic links to make under data/applications, then the defaults' ids.
    std::function<void(const std::string& apps)> make;
    // The first id is the dashed one, and browser.desktop follows as the fallback.
    std::string ids;
    std::optional<std::string> command;
  };
  const std::vector<Case> cases = {
      {"one folder under every dashed name, the id not installed",
       [&](const std::string& apps) {
         std::filesystem::create_directories(apps);
         // Links named "a", "a-a", up to 32 "a"s, all point back at apps itself. So every dashed
         // prefix of the id names a folder, yet no split reaches a gone.desktop.
         for (int n = 1; n <= kDashes; ++n) {
           std::filesystem::create_directory_symlink(".", apps + "/" + repeat("a", n, "-"));
         }
       },
       dashes + "gone.desktop;browser.desktop", "fallback-browser %u"},
      {"real nested folders with a shortcut two levels down at each, the id not installed",
       [&](const std::string& apps) {
         // deepest is apps followed by 32 nested folders named "a".
         const std::string deepest = apps + "/" + repeat("a", kDashes, "/");
         std::filesystem::create_directories(deepest);
         // The loop runs once for apps and once for each nested level, down to deepest. At each
         // level it adds "a-a" leading two levels down, so "a-a" and "a/a" are two routes to the
         // same folder.
         for (std::string level = apps; level != deepest + "/a"; level += "/a") {
           std::filesystem::create_directory_symlink("a/a", level + "/a-a");
         }
       },
       dashes + "gone.desktop;browser.desktop", "fallback-browser %u"},
      {"real nested folders, the entry at the bottom",
       [&](const std::string& apps) {
         const std::string deepest = apps + "/" + repeat("a", kDashes, "/");
         // The id's 32 dashes, read as separators, lead to this file 32 levels down.
         WriteFile(deepest + "/nested.desktop", Entry("nested-browser %u"));
         for (std::string level = apps; level != deepest + "/a"; level += "/a") {
           std::filesystem::create_directory_symlink("a/a", level + "/a-a");
         }
       },
       dashes + "nested.desktop;browser.desktop", "nested-browser %u"},
  };
  for (const Case& c : cases) {
    TempDir caseRoot{"velvet den-"};
    where.configHome = caseRoot / "config";
    where.configDirs = {};
    where.dataHome = caseRoot / "data";
    where.dataDirs = {caseRoot / "share1"};
    // make builds its tree under data home's applications folder.
    c.make(caseRoot / "data/applications");
    WriteFile(caseRoot / "config/mimeapps.list", Defaults(c.ids));
    // The second id in every case; it answers when the dashed id resolves to nothing.
    WriteFile(caseRoot / "share1/applications/browser.desktop", Entry("fallback-browser %u"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Command(), c.command) << c.name;
    // 300 ms is far below what an exponential search over 32 dashes would take.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300)) << c.name;
  }
}

// However many ids the defaults list, a lookup tries only so many.
TEST_F(FixtureDesktop, ALongListOfDefaultsIsCutShort) {
  std::string ids;
  // The list holds 5000 missing ids followed by browser.desktop, which does exist.
  for (int i = 0; i < 5000; ++i) ids += "missing-" + std::to_string(i) + "-browser.desktop;";
  Write("config/mimeapps.list", Defaults(ids + "browser.desktop"));
  Write("data/applications/browser.desktop", Entry("late-browser %u"));
  const auto start = std::chrono::steady_clock::now();
  // Expecting nothing shows the lookup gives up before it reaches the installed id at the end.
  EXPECT_EQ(Command(), std::nullopt) << "the id after thousands of missing ones was tried";
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
}

// Nothing is cached between calls: the list and the entries are read again each time. So a new
// default, a rewritten Exec and a removed list each show at once, and with no list left there is
// no default.
TEST_F(FixtureDesktop, AChangeOfDefaultTakesEffectOnTheNextCall) {
  Write("data/applications/one.desktop", Entry("first-browser %u"));
  Write("data/applications/two.desktop", Entry("second-browser %u"));
  Write("config/mimeapps.list", Defaults("one.desktop"));
  EXPECT_EQ(Command(), "first-browser %u");
  Write("config/mimeapps.list", Defaults("two.desktop"));
  EXPECT_EQ(Command(), "second-browser %u");
  Write("data/applications/two.desktop", Entry("second-browser --new-tab %u"));
  EXPECT_EQ(Command(), "second-browser --new-tab %u");
  std::filesystem::remove(root / "config/mimeapps.list");
  EXPECT_EQ(Command(), std::nullopt);
}

// The schemes named here are tel, mailto and http, each with its own key; irc has none.
TEST_F(FixtureDesktop, ASchemeFindsTheDefaultOfItsOwnKey) {
  Write("data/applications/mail.desktop", Entry("mail-client --compose %u"));
  Write("data/applications/phone.desktop", Entry("dialer %u"));
  Write("config/mimeapps.list",
        "[Default Applications]\nx-scheme-handler/mailto=mail.desktop\n"
        "x-scheme-handler/tel=phone.desktop\nx-scheme-handler/http=mail.desktop\n");
  struct Case {
    std::string scheme;
    std::optional<std::string> command;
  };
  // Scheme names are matched without regard to case ("MailTo"). An empty name, or one starting
  // with a digit ("1tel"), is refused, as is any text holding a newline, '=' or '/', which could
  // otherwise be read as another key of the list.
  for (const Case& c : std::vector<Case>{
           {"mailto", "mail-client --compose %u"},
           {"MailTo", "mail-client --compose %u"},
           {"tel", "dialer %u"},
           {"irc", std::nullopt},
           {"", std::nullopt},
           {"1tel", std::nullopt},
           // Texts that are no scheme must not reach another key of the defaults list.
           {"tel\nx-scheme-handler/mailto", std::nullopt},
           {"mailto=x", std::nullopt},
           {"x-scheme-handler/mailto", std::nullopt},
       }) {
    EXPECT_EQ(CommandText(linux_platform::DefaultSchemeHandler(c.scheme, where)), c.command)
        << c.scheme;
  }
}

// DefaultBrowser reads the process environment rather than the fixture's where, so the locations
// come from the XDG variables set here.
TEST_F(FixtureDesktop, TheProcessEnvironmentNamesTheLocations) {
  Write("config/mimeapps.list", Defaults("browser.desktop"));
  Write("share2/applications/browser.desktop", Entry("env-browser %u"));
  ScopedEnv configHome("XDG_CONFIG_HOME", root / "config");
  ScopedEnv configDirs("XDG_CONFIG_DIRS", root / "etc-xdg");
  ScopedEnv dataHome("XDG_DATA_HOME", root / "data");
  // The relative entry must be dropped, leaving the two absolute data folders.
  ScopedEnv dataDirs("XDG_DATA_DIRS",
                     "relative/ignored:" + (root / "share1") + ":" + (root / "share2"));
  ScopedEnv desktop("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
  EXPECT_EQ(linux_platform::DefaultBrowser(), (Words{"env-browser", "%u"}));

  const auto env = linux_platform::XdgLocations::FromEnvironment();
  EXPECT_EQ(env.dataDirs, (std::vector<std::string>{root / "share1", root / "share2"}));
  // XDG_CURRENT_DESKTOP is split at ':' and lowered, so "GNOME" becomes "gnome".
  EXPECT_EQ(env.desktops, (std::vector<std::string>{"ubuntu", "gnome"}));
}

}  // namespace
