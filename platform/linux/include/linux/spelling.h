// Which languages the spelling checker uses: the user's languages from the locale environment,
// each only where a dictionary for it is installed.
#pragma once

#include <string>
#include <vector>

namespace linux_platform {

// The variables that name the user's languages, as they are ("" when unset).
struct LocaleEnvironment {
  std::string language;    // LANGUAGE: a colon list, "de_DE:fr"
  std::string lcAll;       // LC_ALL
  std::string lcMessages;  // LC_MESSAGES
  std::string lang;        // LANG: "de_DE.UTF-8"
};
LocaleEnvironment LocaleFromEnvironment();

// The dictionaries to check with, in the order of the user's languages: LANGUAGE's entries, then
// LC_ALL, LC_MESSAGES and LANG, each without its codeset or modifier ("de_DE.UTF-8@euro" is
// de_DE). A name that has no dictionary of its own is served by its language's ("de_AT" by "de"),
// a bare language by that language's dictionary for its own country ("de" by "de_DE"), else by
// its first. When none of them has one: en_US, if installed; else none, and nothing is checked.
// installed: the names of the installed dictionaries ("en_US", "de_DE").
std::vector<std::string> SpellingLanguages(const LocaleEnvironment& locale,
                                           const std::vector<std::string>& installed);

// The dictionaries in the folders the spelling checker reads (the user's own, then the
// system's), by name: a name counts where both its .dic and its .aff file are there.
std::vector<std::string> InstalledDictionaries();
std::vector<std::string> InstalledDictionaries(const std::vector<std::string>& folders);

}  // namespace linux_platform
