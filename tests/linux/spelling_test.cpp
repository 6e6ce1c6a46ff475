// The spelling checker's languages: the user's locale variables against the installed
// dictionaries, and which files make a dictionary.
#include "linux/spelling.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

using linux_platform::LocaleEnvironment;
using linux_tests::TempDir;
using linux_tests::WriteFile;

namespace {

using Names = std::vector<std::string>;

// The cases fill each LocaleEnvironment by position; going by their names, the four strings are
// LANGUAGE (a colon-separated list), LC_ALL, LC_MESSAGES and LANG. An empty string plays no part
// in the result.
TEST(SpellingLanguages, TheUsersLanguagesThatHaveADictionaryElseEnglish) {
  struct Case {
    const char* name;
    LocaleEnvironment locale;
    Names installed;
    Names want;
  };
  // Two German and two English dictionaries let the bare-language cases tell the rules apart. "de"
  // finds de_DE, its own country's, rather than de_AT. "en" has no en_EN, so it takes en_GB, the
  // first English one in this list.
  const Names common = {"de_AT", "de_DE", "en_GB", "en_US", "fr_FR"};
  const std::vector<Case> cases = {
      {"LANG without its codeset", {"", "", "", "de_DE.UTF-8"}, common, {"de_DE"}},
      {"a modifier goes too", {"", "", "", "de_DE.UTF-8@euro"}, common, {"de_DE"}},
      {"LANGUAGE first, in its order, then the locale",
       {"fr_FR:en_GB", "", "", "de_DE.UTF-8"},
       common,
       {"fr_FR", "en_GB", "de_DE"}},
      {"LC_ALL and LC_MESSAGES before LANG",
       {"", "en_GB.UTF-8", "de_AT.UTF-8", "fr_FR.UTF-8"},
       common,
       {"en_GB", "de_AT", "fr_FR"}},
      {"each once", {"de_DE:de_DE", "", "de_DE", "de_DE.UTF-8"}, common, {"de_DE"}},
      {"a bare language: its own country's", {"de:fr", "", "", ""}, common, {"de_DE", "fr_FR"}},
      {"a bare language without its country: its first", {"en", "", "", ""}, common, {"en_GB"}},
      {"a bare language with a dictionary of its own", {"de", "", "", ""}, {"de", "de_DE"}, {"de"}},
      {"a country without a dictionary: the language's own",
       {"de_CH", "", "", ""},
       {"de", "de_DE"},
       {"de"}},
      {"a country without a dictionary is not another country's",
       {"de_CH", "", "", ""},
       common,
       {"en_US"}},
      {"no dictionary for any: English", {"", "", "", "ja_JP.UTF-8"}, common, {"en_US"}},
      {"C and POSIX name no language", {"", "C.UTF-8", "POSIX", "C"}, common, {"en_US"}},
      {"nothing set", {}, common, {"en_US"}},
      {"no English either: nothing to check", {"", "", "", "ja_JP.UTF-8"}, {"de_DE"}, {}},
      {"no dictionaries at all", {"", "", "", "en_US.UTF-8"}, {}, {}},
  };
  for (const Case& c : cases) {
    // The case's name goes into the failure message, so a failing row of the table can be
    // identified.
    EXPECT_EQ(linux_platform::SpellingLanguages(c.locale, c.installed), c.want) << c.name;
  }
}

// A name counts only when its .dic and its .aff both lie in one folder. Here fr_FR has only its
// .dic, so it is left out.
TEST(SpellingLanguages, ADictionaryIsItsDicAndAffFileInAnyOfTheFolders) {
  TempDir user;
  TempDir system;
  // de_DE is written to both folders, so the expected list also shows that a dictionary found
  // twice is reported once.
  WriteFile(user / "de_DE.dic", "1\nWort\n");
  WriteFile(user / "de_DE.aff", "SET UTF-8\n");
  WriteFile(system / "en_US.dic", "1\nword\n");
  WriteFile(system / "en_US.aff", "SET UTF-8\n");
  WriteFile(system / "de_DE.dic", "1\nWort\n");
  WriteFile(system / "de_DE.aff", "SET UTF-8\n");
  WriteFile(system / "fr_FR.dic", "1\nmot\n");  // no .aff: no dictionary
  // A file with neither extension is passed over, even though its name holds a language.
  WriteFile(system / "hyph_en_US.dat", "");
  // The folder that does not exist must be skipped rather than make the call fail or throw.
  EXPECT_EQ(linux_platform::InstalledDictionaries({user.path(), system.path(), "/nonexistent"}),
            (Names{"de_DE", "en_US"}));
}

}  // namespace
