// The original platform's command lines, registry keys and command texts, as the runtime
// translates them for the desktop.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "program.h"
#include "runtime/emulated/advapi32.h"
#include "runtime/emulated/command_text.h"

using runtime::emulated::FormatCommandText;
using testing_support::Program;

namespace {

using Words = std::vector<std::string>;

// Each case pairs an argument vector with the command text FormatCommandText should build, or no
// text at all. A bare word stays bare. A path with spaces is wrapped in double quotes. An empty
// argument becomes "". Inside quotes, a double quote, a dollar sign and a backslash each get a
// backslash before them. A backslash or apostrophe alone does not bring quoting on. A program path
// holding a double quote, an empty program name and an empty vector all yield nothing.
TEST(FormatCommandText, QuotesAProgramWithSpacesAndArgumentsThatNeedIt) {
  struct Case {
    Words argv;
    std::optional<std::string> text;
  };
  const std::vector<Case> cases = {
      {{"firefox-esr", "%u"}, "firefox-esr %u"},
      {{"/opt/My Browser/browse", "--new-window", "%U"},
       R"("/opt/My Browser/browse" --new-window %U)"},
      {{"browse", "two words", "", R"(a"b$c\d)"}, R"(browse "two words" "" "a\"b\$c\\d")"},
      {{"/opt/odd\\path/it's"}, "/opt/odd\\path/it's"},
      {{"/opt/quote\"d/browse"}, std::nullopt},
      {{""}, std::nullopt},
      {{}, std::nullopt},
  };
  for (const Case& c : cases) {
    // PrintToString names the failing argument vector, since the expected text alone may not show
    // which case failed.
    EXPECT_EQ(FormatCommandText(c.argv), c.text) << testing::PrintToString(c.argv);
  }
}

// Only the exact, case-sensitive command line ending in ",,0" opens the internet settings, once.
// Every other line throws a runtime error numbered 53 and opens nothing, including the ",,1"
// variant, the uppercase program name, a shell command and the empty line.
TEST(CommandLines, OnlyTheInternetSettingsCommandStartsAnything) {
  struct Case {
    std::string commandLine;
    bool opensSettings;
  };
  const std::vector<Case> cases = {
      {"rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,0", true},
      {"rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,1", false},
      {"RUNDLL32.EXE shell32.dll,Control_RunDLL inetcpl.cpl,,0", false},
      {"/bin/sh -c true", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // A fresh Program for each case keeps the face's count of opened settings from carrying over
    // between cases.
    Program program;
    std::optional<int> error;
    // The catch sits inside the dispatched step, so the error is caught within the handler and its
    // number kept for the checks below.
    program.runtime.Dispatch([&] {
      try {
        program.runtime.Shell(c.commandLine, 5);
      } catch (const runtime::RuntimeError& e) {
        error = e.Number();
      }
    });
    EXPECT_EQ(program.face.internetSettingsOpened, c.opensSettings ? 1 : 0) << c.commandLine;
    EXPECT_EQ(error, c.opensSettings ? std::nullopt : std::optional<int>(53)) << c.commandLine;
  }
}

TEST(CommandLines, SettingsThatCannotBeOpenedAreAFileNotFound) {
  Program program;
  // When the face reports that the settings cannot be opened, even the one accepted command line
  // ends in error 53.
  program.face.internetSettingsWork = false;
  std::optional<int> error;
  program.runtime.Dispatch([&] {
    try {
      program.runtime.Shell("rundll32.exe shell32.dll,Control_RunDLL inetcpl.cpl,,0", 5);
    } catch (const runtime::RuntimeError& e) {
      error = e.Number();
    }
  });
  EXPECT_EQ(error, 53);
}

// The default value of a classes-root key, read through the registry calls as the launcher does.
std::optional<std::string> ReadDefault(const std::string& subKey) {
  using namespace advapi32;
  HKEY key = 0;
  // A key that cannot be opened reads as nullopt, which is how the tests below tell that the key
  // is absent.
  if (RegOpenKeyExA(HKEY_CLASSES_ROOT, subKey, 0, KEY_READ, key) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  DWORD type = 0;
  DWORD size = 0;
  // The first query passes no buffer and only learns the size of the value in bytes. The second
  // query fills a string of exactly that size.
  EXPECT_EQ(RegQueryValueExA(key, "", 0, type, nullptr, size), ERROR_SUCCESS);
  std::string text(size, '\0');
  EXPECT_EQ(RegQueryValueExA(key, "", 0, type, reinterpret_cast<std::uint8_t*>(text.data()), size),
            ERROR_SUCCESS);
  EXPECT_EQ(RegCloseKey(key), ERROR_SUCCESS);
  // The size counts a terminating null, which is dropped here. For example, a 41-character command
  // text reports 42 and keeps 41.
  text.resize(size - 1);
  return text;
}

// The http open-command key holds the default browser's argument vector in the same command text
// as the quoting case above. The https key and an uppercase HTTP key read as absent. Once the
// default browser is cleared, the http key is gone too.
TEST(Registry, TheBrowserKeyHoldsTheDefaultBrowserAsACommandText) {
  Program program;
  program.face.defaultBrowser = Words{"/opt/My Browser/browse", "--new-window", "%U"};
  EXPECT_EQ(ReadDefault("http\\shell\\open\\command"),
            R"("/opt/My Browser/browse" --new-window %U)");
  EXPECT_EQ(ReadDefault("https\\shell\\open\\command"), std::nullopt);
  EXPECT_EQ(ReadDefault("HTTP\\shell\\open\\command"), std::nullopt);
  program.face.defaultBrowser.reset();
  EXPECT_EQ(ReadDefault("http\\shell\\open\\command"), std::nullopt);
}

}  // namespace
