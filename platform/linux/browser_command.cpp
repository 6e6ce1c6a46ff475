// The default browser: mimeapps.list lookup, desktop file reading, Exec splitting and unwrapping.
#include "linux/browser_command.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <memory>
#include <set>
#include <tuple>

#include "checks.h"
#include "linux/spawn.h"
#include "linux/xdg_folders.h"

namespace linux_platform {

namespace {

// The MIME type whose default handler in the mimeapps.list files is taken as the web browser.
constexpr const char* kHttpScheme = "x-scheme-handler/http";
// UnwrapLauncher returns nullopt once more than this many wrappers stand in front of the real
// program.
constexpr int kMaxUnwrapDepth = 8;

struct KeyFileFree {
  void operator()(GKeyFile* file) const { g_key_file_free(file); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

struct StrvFree {
  void operator()(gchar** list) const { g_strfreev(list); }
};
struct GFree {
  void operator()(gchar* text) const { g_free(text); }
};

// An unset variable reads as an empty string, the same as one set to nothing.
std::string Env(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool IsAbsolute(const std::string& path) {
  return !path.empty() && path.front() == '/';
}

std::string BaseName(const std::string& path) {
  std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uses stat, which follows symbolic links, so a link to a regular file counts as one.
bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

KeyFile LoadKeyFile(const std::string& path) {
  // Only regular files are loaded; a missing path, a folder or any other kind of file reads as no
  // key file at all.
  if (!IsRegularFile(path)) return nullptr;
  KeyFile file(g_key_file_new());
  if (!g_key_file_load_from_file(file.get(), path.c_str(), G_KEY_FILE_NONE, nullptr)) {
    return nullptr;
  }
  return file;
}

std::optional<std::string> GetString(GKeyFile* file, const char* group, const char* key) {
  // The string returned by g_key_file_get_string is owned here and released with g_free; a missing
  // group or key gives null and so nullopt.
  std::unique_ptr<gchar, GFree> value(g_key_file_get_string(file, group, key, nullptr));
  if (!value) return std::nullopt;
  return std::string(value.get());
}

// --- Exec words

bool IsDeprecatedFieldCode(const std::string& word) {
  // Exec words that are exactly one of these codes are dropped before unwrapping; a code embedded
  // in a longer word is kept.
  static constexpr std::array<std::string_view, 6> kDeprecated = {"%d", "%D", "%n",
                                                                  "%N", "%v", "%m"};
  return std::find(kDeprecated.begin(), kDeprecated.end(), word) != kDeprecated.end();
}

bool IsCommandInterpreter(const std::string& program) {
  static constexpr std::array<std::string_view, 15> kInterpreters = {
      "sh",  "bash", "dash", "zsh",   "ksh", "ksh93", "mksh",   "pdksh",
      "csh", "tcsh", "fish", "rbash", "ash", "yash",  "busybox"};
  // Compared by base name, so "/bin/sh" and "sh" are both refused.
  const std::string base = BaseName(program);
  return std::find(kInterpreters.begin(), kInterpreters.end(), base) != kInterpreters.end();
}

// "env [options] [--] NAME=value ... program args" → "program args".
std::optional<std::vector<std::string>> UnwrapEnv(const std::vector<std::string>& argv) {
  // Word 0 is "env" itself; the loop only treats words longer than one character and starting with
  // a dash as options.
  std::size_t i = 1;
  while (i < argv.size() && argv[i].size() > 1 && argv[i].front() == '-') {
    const std::string& option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    // Options that carry their value in the same word, as "--unset=NAME" or "-uNAME", take one
    // word.
    if (option == "-i" || option == "--ignore-environment" || option == "-v" ||
        option == "--debug" || option.rfind("--unset=", 0) == 0 ||
        option.rfind("--chdir=", 0) == 0 || option.rfind("--default-signal", 0) == 0 ||
        option.rfind("--ignore-signal", 0) == 0 || option.rfind("--block-signal", 0) == 0 ||
        (option.size() > 2 && (option.rfind("-u", 0) == 0 || option.rfind("-C", 0) == 0))) {
      ++i;
    } else if (option == "-u" || option == "-C" || option == "--unset" || option == "--chdir") {
      i += 2;
    } else {
      // -S splits a string into words as a shell would; anything else is not understood.
      return std::nullopt;
    }
  }
  if (i < argv.size() && argv[i] == "-") ++i;  // an old spelling of -i
  while (i < argv.size() && argv[i].find('=') != std::string::npos) ++i;
  // Nothing left after the assignments means env would only print the environment, so there is no
  // program.
  if (i >= argv.size()) return std::nullopt;
  return std::vector<std::string>(argv.begin() + static_cast<std::ptrdiff_t>(i), argv.end());
}

bool IsAppId(const std::string& id) {
  // An app id needs at least one dot, no "..", no leading dot or dash and at most 255 characters:
  // "org.example.App" passes, a bare "browser" does not.
  if (id.empty() || id.size() > 255 || id.front() == '.' || id.front() == '-' ||
      id.find('.') == std::string::npos || id.find("..") != std::string::npos) {
    return false;
  }
  return std::all_of(id.begin(), id.end(), [](unsigned char c) {
    return std::isalnum(c) != 0 || c == '.' || c == '_' || c == '-';
  });
}

// "flatpak run [options] app-id [args]" → "<exports>/app-id args".
std::optional<std::vector<std::string>> UnwrapFlatpak(const std::vector<std::string>& argv,
                                                      const FlatpakExportDirs& exports,
                                                      const ExistsFn& exists) {
  // Options of "flatpak run" that take their value as the next word.
  static constexpr std::array<std::string_view, 32> kWithValue = {"--arch",
                                                                  "--branch",
                                                                  "--command",
                                                                  "--cwd",
                                                                  "--runtime",
                                                                  "--runtime-version",
                                                                  "--commit",
                                                                  "--runtime-commit",
                                                                  "--filesystem",
                                                                  "--nofilesystem",
                                                                  "--socket",
                                                                  "--nosocket",
                                                                  "--device",
                                                                  "--nodevice",
                                                                  "--share",
                                                                  "--unshare",
                                                                  "--allow",
                                                                  "--disallow",
                                                                  "--env",
                                                                  "--unset-env",
                                                                  "--env-fd",
                                                                  "--own-name",
                                                                  "--talk-name",
                                                                  "--no-talk-name",
                                                                  "--system-own-name",
                                                                  "--system-talk-name",
                                                                  "--system-no-talk-name",
                                                                  "--add-policy",
                                                                  "--remove-policy",
                                                                  "--persist",
                                                                  "--app-path",
                                                                  "--usr-path"};
  // Both installations are searched unless "--user" or "--system" narrows them; giving both leaves
  // no folder to search and yields nullopt.
  bool user = true;
  bool system = true;
  // Words 0 and 1 are "flatpak run", so options start at word 2.
  std::size_t i = 2;
  while (i < argv.size() && argv[i].size() > 1 && argv[i].front() == '-') {
    const std::string& option = argv[i];
    if (option == "--") {
      ++i;
      break;
    }
    if (option == "--user") {
      system = false;
    } else if (option == "--system") {
      user = false;
    } else if (option.rfind("--installation", 0) == 0) {
      return std::nullopt;  // a custom installation: its launchers are not where we look
    }
    // An option found in kWithValue also consumes its value word; a form such as "--branch=stable"
    // does not match an entry and stays one word.
    const bool takesNext =
        std::find(kWithValue.begin(), kWithValue.end(), option) != kWithValue.end();
    i += takesNext ? 2 : 1;
  }
  if (i >= argv.size() || !IsAppId(argv[i])) return std::nullopt;
  const std::string& appId = argv[i];
  std::vector<std::string> dirs;
  if (user) dirs.push_back(exports.user);
  if (system) dirs.push_back(exports.system);
  // The user exports come first, so an app installed in both places resolves to the user's
  // launcher.
  for (const std::string& dir : dirs) {
    if (dir.empty()) continue;
    std::string launcher = dir + "/" + appId;
    if (!exists(launcher)) continue;
    std::vector<std::string> result{launcher};
    // Trailing arguments keep their order; "flatpak run --branch stable org.example.App %u"
    // becomes "<user exports>/org.example.App %u", while the "@@", "@@u" and "@@f" markers are
    // dropped.
    for (std::size_t j = i + 1; j < argv.size(); ++j) {
      if (argv[j] == "@@" || argv[j] == "@@u" || argv[j] == "@@f") continue;
      result.push_back(argv[j]);
    }
    return result;
  }
  return std::nullopt;
}

// --- Desktop files

bool IsDesktopId(const std::string& id) {
  static constexpr std::string_view kSuffix = ".desktop";
  // The id must be longer than ".desktop" itself, end in it, contain no slash or NUL and not start
  // with a dot, so it cannot climb out of the applications folders.
  return id.size() > kSuffix.size() && id.size() <= 255 &&
         id.compare(id.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0 &&
         id.front() != '.' && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

// How much one desktop id may cost. A real id has a handful of dashes and a desktop a handful of
// subfolders, so a lookup that reaches this is a broken or hostile desktop: it gives up on the id
// rather than hold up the window that asked.
constexpr int kMaxProbesPerId = 1024;
// How many desktop ids one lookup tries, however long the lists that name them.
constexpr std::size_t kMaxIdsTried = 32;

// A desktop id names applications/<id> or, with dashes for folder separators,
// applications/<folder>/<rest>, and so on down. Each dash may or may not be a separator, so the
// finder remembers every folder it has searched in vain for the rest of the id from a given
// place: a folder reached again (by another split of the id, or through a symbolic link) is not
// searched twice. The cost then grows with the folders times the dashes, not with the number of
// ways to split the id.
class DesktopFileFinder {
 public:
  explicit DesktopFileFinder(std::string id) : id_(std::move(id)) {}

  std::optional<std::string> FindIn(const std::string& appDir) { return Search(appDir, 0); }

 private:
  // Looks at a path, within the budget; false also when the budget is spent.
  bool Probe(const std::string& path, struct stat& info) {
    // Once the budget is spent every probe fails, so the whole search winds down to nullopt.
    if (probesLeft_ <= 0) return false;
    --probesLeft_;
    return stat(path.c_str(), &info) == 0;
  }

  std::optional<std::string> Search(const std::string& folder, std::size_t offset) {
    // The part of the id not yet consumed by folder names; for "org-example-App.desktop" below
    // folder "org" it is "example-App.desktop".
    const std::string_view rest = std::string_view(id_).substr(offset);
    struct stat info {};
    std::string direct = folder + "/" + std::string(rest);
    // The direct file is tried before any split, so applications/org-example-App.desktop wins over
    // applications/org/example-App.desktop.
    if (Probe(direct, info) && S_ISREG(info.st_mode)) return direct;
    for (std::size_t dash = rest.find('-'); dash != std::string_view::npos;
         dash = rest.find('-', dash + 1)) {
      const std::string_view name = rest.substr(0, dash);
      // A folder's name is never empty, "." or "..": those would not lead to a subfolder.
      if (name.empty() || name == "." || name == "..") continue;
      const std::string sub = folder + "/" + std::string(name);
      if (!Probe(sub, info) || !S_ISDIR(info.st_mode)) continue;
      // A visit is keyed by device and inode, not by path, so a folder reached through a symbolic
      // link or another split with the same remaining id counts as the same visit.
      const Visit visit{info.st_dev, info.st_ino, offset + dash + 1};
      // The starting applications folder itself is not recorded, only subfolders entered from it.
      if (!searched_.insert(visit).second) continue;
      if (auto found = Search(sub, visit.offset)) return found;
    }
    return std::nullopt;
  }

  struct Visit {
    dev_t device;
    ino_t inode;
    std::size_t offset;  // where the rest of the id starts
    bool operator<(const Visit& other) const {
      return std::tie(device, inode, offset) < std::tie(other.device, other.inode, other.offset);
    }
  };

  // The finder is built once per id and reused for every applications folder, so the probe budget
  // and the searched set span the whole lookup.
  std::string id_;
  std::set<Visit> searched_;
  int probesLeft_ = kMaxProbesPerId;
};

// The command of the desktop file that a desktop id names, as an argument vector; nullopt when
// there is no such file or it does not describe an application that can be started here.
std::optional<std::vector<std::string>> CommandOfDesktopId(const std::string& id,
                                                           const XdgLocations& where) {
  if (!IsDesktopId(id)) return std::nullopt;
  std::vector<std::string> appDirs;
  // A relative or empty data home is ignored, both here and for its flatpak exports below.
  if (IsAbsolute(where.dataHome)) appDirs.push_back(where.dataHome + "/applications");
  for (const std::string& dir : where.dataDirs) appDirs.push_back(dir + "/applications");
  std::optional<std::string> path;
  DesktopFileFinder finder(id);
  for (const std::string& dir : appDirs) {
    if ((path = finder.FindIn(dir))) break;  // the first one found shadows the others
  }
  if (!path) return std::nullopt;
  KeyFile file = LoadKeyFile(*path);
  if (!file) return std::nullopt;
  constexpr const char* kGroup = "Desktop Entry";
  // The optional is compared with the string, so a missing Type key is rejected just like a
  // different type.
  if (GetString(file.get(), kGroup, "Type") != "Application") return std::nullopt;
  if (g_key_file_get_boolean(file.get(), kGroup, "Hidden", nullptr)) return std::nullopt;
  // When TryExec is given but cannot be found on the search path, the entry is skipped as not
  // installed here.
  if (auto tryExec = GetString(file.get(), kGroup, "TryExec");
      tryExec && !FindProgram(*tryExec, where.path)) {
    return std::nullopt;
  }
  std::optional<std::string> exec = GetString(file.get(), kGroup, "Exec");
  if (!exec) return std::nullopt;
  std::optional<std::vector<std::string>> words = SplitExec(*exec);
  if (!words) return std::nullopt;
  const FlatpakExportDirs exports{
      IsAbsolute(where.dataHome) ? where.dataHome + "/flatpak/exports/bin" : "",
      where.systemFlatpakExports};
  // Launcher wrappers are peeled off with the real file system as the existence check.
  return UnwrapLauncher(std::move(*words), exports, IsExecutableFile);
}

// The mimeapps.list files in the order they are consulted.
std::vector<std::string> MimeappsLists(const XdgLocations& where) {
  std::vector<std::string> dirs;
  // Config folders come before data folders and home before system, so a user's choice overrides
  // the system default.
  if (IsAbsolute(where.configHome)) dirs.push_back(where.configHome);
  for (const std::string& dir : where.configDirs) dirs.push_back(dir);
  if (IsAbsolute(where.dataHome)) dirs.push_back(where.dataHome + "/applications");
  for (const std::string& dir : where.dataDirs) dirs.push_back(dir + "/applications");
  std::vector<std::string> files;
  for (const std::string& dir : dirs) {
    // Within each folder, the desktop-specific lists come first: with desktops {"gnome"} a folder
    // gives "gnome-mimeapps.list", then "mimeapps.list".
    for (const std::string& desktop : where.desktops) {
      files.push_back(dir + "/" + desktop + "-mimeapps.list");
    }
    files.push_back(dir + "/mimeapps.list");
  }
  return files;
}

}  // namespace

XdgLocations XdgLocations::FromEnvironment() {
  XdgLocations where;
  where.configHome = ConfigHome();
  where.dataHome = DataHome();
  where.configDirs = ConfigDirs();
  where.dataDirs = DataDirs();
  // Desktop names are lowercased, and any name containing a slash is dropped because it would
  // become part of a file path.
  for (std::string& name : SplitList(Env("XDG_CURRENT_DESKTOP"), ':')) {
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name.find('/') == std::string::npos) where.desktops.push_back(name);
  }
  where.path = std::getenv("PATH") != nullptr ? Env("PATH") : "/usr/local/bin:/usr/bin:/bin";
  return where;
}

std::optional<std::vector<std::string>> SplitExec(std::string_view exec) {
  std::vector<std::string> words;
  std::string word;
  bool inWord = false;
  std::size_t i = 0;
  while (i < exec.size()) {
    const char c = exec[i];
    // A NUL anywhere in the line makes the whole Exec value unusable.
    if (c == '\0') return std::nullopt;
    // Words are separated only by space, tab and newline; a run of them makes no empty word.
    if (c == ' ' || c == '\t' || c == '\n') {
      if (inWord) words.push_back(std::move(word));
      word.clear();
      inWord = false;
      ++i;
      continue;
    }
    // Any quote or character marks a word as started, so an empty pair of quotes still yields an
    // empty word.
    inWord = true;
    if (c == '"') {
      ++i;
      while (true) {
        if (i >= exec.size() || exec[i] == '\0') return std::nullopt;
        const char q = exec[i];
        if (q == '"') break;
        // Inside double quotes a backslash escapes only ", `, $ and itself; elsewhere it stays, so
        // "a \"b\"" gives the word a "b" but "\n" keeps both characters.
        if (q == '\\' && i + 1 < exec.size() &&
            std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
          word += exec[i + 1];
          i += 2;
        } else {
          word += q;
          ++i;
        }
      }
      ++i;  // the closing quote
    } else if (c == '\'') {
      // Single quotes take everything up to the next single quote literally; an unclosed quote
      // rejects the line.
      const std::size_t close = exec.find('\'', i + 1);
      if (close == std::string_view::npos) return std::nullopt;
      std::string_view literal = exec.substr(i + 1, close - i - 1);
      if (literal.find('\0') != std::string_view::npos) return std::nullopt;
      word += literal;
      i = close + 1;
    } else if (c == '\\') {
      // Outside quotes a backslash takes the next character as it is; a trailing backslash rejects
      // the line.
      if (i + 1 >= exec.size() || exec[i + 1] == '\0') return std::nullopt;
      word += exec[i + 1];
      i += 2;
    } else {
      word += c;
      ++i;
    }
  }
  if (inWord) words.push_back(std::move(word));
  // A blank Exec value has no program and reads as nullopt.
  if (words.empty()) return std::nullopt;
  return words;
}

std::optional<std::vector<std::string>> UnwrapLauncher(std::vector<std::string> argv,
                                                       const FlatpakExportDirs& exports,
                                                       const ExistsFn& exists) {
  // Deprecated field codes are removed once, before any wrapper is looked at.
  argv.erase(std::remove_if(argv.begin(), argv.end(), IsDeprecatedFieldCode), argv.end());
  for (int depth = 0;; ++depth) {
    // An empty program word, as from "" in the Exec line, ends the search with nullopt, and so
    // does a chain of more than kMaxUnwrapDepth wrappers.
    if (argv.empty() || argv.front().empty() || depth > kMaxUnwrapDepth) return std::nullopt;
    const std::string base = BaseName(argv.front());
    std::optional<std::vector<std::string>> inner;
    if (base == "env") {
      inner = UnwrapEnv(argv);
    } else if (base == "flatpak" && argv.size() > 1 && argv[1] == "run") {
      inner = UnwrapFlatpak(argv, exports, exists);
    } else {
      break;
    }
    // A wrapper that cannot be understood fails the whole command rather than starting the wrapper
    // itself.
    if (!inner) return std::nullopt;
    argv = std::move(*inner);
  }
  // A shell as the final program is refused, so a desktop entry such as "sh -c ..." yields no
  // command.
  if (IsCommandInterpreter(argv.front())) return std::nullopt;
  return argv;
}

std::optional<std::vector<std::string>> DefaultHandler(const std::string& mimeType,
                                                       const XdgLocations& where) {
  constexpr const char* kDefaults = "Default Applications";
  std::vector<std::string> tried;
  // Lists are read in MimeappsLists order, and within a list the ids in the order written; a
  // missing or unreadable list, or one without this type, is skipped.
  for (const std::string& list : MimeappsLists(where)) {
    KeyFile file = LoadKeyFile(list);
    if (!file) continue;
    std::unique_ptr<gchar*, StrvFree> ids(
        g_key_file_get_string_list(file.get(), kDefaults, mimeType.c_str(), nullptr, nullptr));
    if (!ids) continue;
    for (gchar** id = ids.get(); *id != nullptr; ++id) {
      const std::string desktopId = *id;
      // An id already tried in an earlier list is skipped, so a desktop named repeatedly costs one
      // lookup.
      if (desktopId.empty() || std::find(tried.begin(), tried.end(), desktopId) != tried.end()) {
        continue;
      }
      // Reaching kMaxIdsTried distinct ids gives up on the whole lookup rather than trying the
      // rest.
      if (tried.size() >= kMaxIdsTried) return std::nullopt;
      tried.push_back(desktopId);
      // The first id whose desktop file yields a usable command wins; an id that fails falls
      // through to the next.
      if (auto command = CommandOfDesktopId(desktopId, where)) return command;
    }
  }
  return std::nullopt;
}

std::optional<std::vector<std::string>> DefaultBrowser() {
  return DefaultHandler(kHttpScheme, XdgLocations::FromEnvironment());
}

std::optional<std::vector<std::string>> DefaultSchemeHandler(const std::string& scheme,
                                                             const XdgLocations& where) {
  // A scheme is a letter followed by letters, digits, "+", "-" and "."; anything else would
  // make a different key of the defaults list.
  if (scheme.empty() || !g_ascii_isalpha(scheme.front())) return std::nullopt;
  std::string lower;
  for (char c : scheme) {
    // Any character outside letters, digits, "+", "-" and "." rejects the scheme; the rest is
    // lowercased, so "HTTPS" looks up "x-scheme-handler/https".
    if (!g_ascii_isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
    lower += g_ascii_tolower(c);
  }
  return DefaultHandler("x-scheme-handler/" + lower, where);
}

std::optional<std::vector<std::string>> DefaultSchemeHandler(const std::string& scheme) {
  return DefaultSchemeHandler(scheme, XdgLocations::FromEnvironment());
}

}  // namespace linux_platform
