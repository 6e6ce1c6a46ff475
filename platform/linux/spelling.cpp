// The spelling checker's languages, from the locale environment and the installed dictionaries.
#include "linux/spelling.h"

#include <glib.h>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "checks.h"
#include "linux/xdg_folders.h"

namespace linux_platform {

namespace {

// An unset variable reads as "", the same as one set empty.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

// "de_DE.UTF-8@euro" -> "de_DE"; "" for the C locale, which names no language.
std::string LocaleName(const std::string& entry) {
  // With no '.' or '@' the whole entry is kept: "en_GB" stays "en_GB".
  std::string name = entry.substr(0, entry.find_first_of(".@"));
  return name == "C" || name == "POSIX" ? "" : name;
}

bool Has(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

// The installed dictionary that serves a locale name; "" when none does.
std::string DictionaryFor(const std::string& name, const std::vector<std::string>& installed) {
  // With installed {"de", "de_DE"}, "de_AT" is not installed but has an underscore, so its
  // language "de" is returned; with only "de_DE" installed, "de_AT" gets "", because a name with a
  // region never falls to another region.
  if (Has(installed, name)) return name;
  const std::size_t underscore = name.find('_');
  const std::string language = name.substr(0, underscore);
  // An empty locale name, as the C locale gives, or a name starting with '_' finds nothing.
  if (language.empty()) return "";
  if (underscore != std::string::npos) return Has(installed, language) ? language : "";
  // A bare language first tries its own region, "fr" to "fr_FR", then the first installed name
  // beginning "fr_", in the order of installed.
  std::string own = language + "_";
  for (char c : language) own += static_cast<char>(g_ascii_toupper(c));
  if (Has(installed, own)) return own;
  for (const std::string& dictionary : installed) {
    if (dictionary.rfind(language + "_", 0) == 0) return dictionary;
  }
  return "";
}

}  // namespace

LocaleEnvironment LocaleFromEnvironment() {
  return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

std::vector<std::string> SpellingLanguages(const LocaleEnvironment& locale,
                                           const std::vector<std::string>& installed) {
  // The LANGUAGE entries are tried first, in their order, then LC_ALL, LC_MESSAGES and LANG; each
  // entry adds at most one dictionary and repeats are skipped, so the result keeps the order of
  // preference.
  std::vector<std::string> names = SplitList(locale.language, ':');
  for (const std::string* single : {&locale.lcAll, &locale.lcMessages, &locale.lang}) {
    names.push_back(*single);
  }
  std::vector<std::string> chosen;
  for (const std::string& entry : names) {
    const std::string dictionary = DictionaryFor(LocaleName(entry), installed);
    if (!dictionary.empty() && !Has(chosen, dictionary)) chosen.push_back(dictionary);
  }
  // en_US is added only when nothing else matched and it is installed; otherwise the result may be
  // empty.
  if (chosen.empty() && Has(installed, "en_US")) chosen.push_back("en_US");
  return chosen;
}

std::vector<std::string> InstalledDictionaries(const std::vector<std::string>& folders) {
  std::set<std::string> found;
  for (const std::string& folder : folders) {
    // A folder that cannot be opened is skipped without a report.
    GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
    if (dir == nullptr) continue;
    while (const gchar* entry = g_dir_read_name(dir)) {
      const std::string file = entry;
      if (!g_str_has_suffix(entry, ".dic")) continue;
      // "en_US.dic" gives "en_US", which counts only when "en_US.aff" is a regular file in the
      // same folder; a file named just ".dic" gives an empty name and is skipped.
      const std::string name = file.substr(0, file.size() - 4);
      const std::string aff = folder + "/" + name + ".aff";
      if (!name.empty() && g_file_test(aff.c_str(), G_FILE_TEST_IS_REGULAR)) found.insert(name);
    }
    g_dir_close(dir);
  }
  // The set drops a name found in several folders, and the names come back sorted.
  return {found.begin(), found.end()};
}

std::vector<std::string> InstalledDictionaries() {
  std::vector<std::string> folders;
  // The user's folder is left out when no config folder is known.
  if (const std::string config = ConfigHome(); !config.empty()) {
    folders.push_back(config + "/enchant/hunspell");
  }
  folders.push_back("/usr/share/hunspell");
  return InstalledDictionaries(folders);
}

}  // namespace linux_platform
