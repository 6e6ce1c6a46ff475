// The runtime folder: the checks of the environment's one, the private fallback in the user's
// cache, and the environment set before the toolkit and the web engine start.
#include "linux/runtime_folder.h"

#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "checks.h"
#include "linux/xdg_folders.h"
#include "report/report.h"

namespace linux_platform {

namespace {

constexpr const char* kVariable = "XDG_RUNTIME_DIR";
constexpr const char* kFallbackName = "velvetden-runtime";

// Why a cache home cannot hold the fallback: what only this user may create must be created in a
// folder that nobody else may write to. The cache home may be a link (to another disk, say).
std::optional<std::string> CacheHomeProblem(const std::string& cacheHome) {
  if (!g_path_is_absolute(cacheHome.c_str()))
    return std::string("there is no home folder to keep it in");
  if (g_mkdir_with_parents(cacheHome.c_str(), 0700) != 0) {
    return cacheHome + ": " + std::strerror(errno);
  }
  return CheckFolder(cacheHome, {.followLink = true, .rootMayOwn = true});
}

// A fresh folder of a random name, made only by this process, for a run where no folder of the
// user's own can be had.
std::optional<std::string> MakeTemporaryFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && g_path_is_absolute(tmp) ? std::string(tmp) : "/tmp") +
                        "/" + kFallbackName + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return std::nullopt;
  if (RuntimeFolderProblem(pattern)) return std::nullopt;
  return pattern;
}

}  // namespace

std::optional<std::string> RuntimeFolderProblem(const std::string& path) {
  if (!g_path_is_absolute(path.c_str())) return "\"" + path + "\" is not an absolute path";
  if (std::optional<std::string> problem = CheckFolder(path, {})) return problem;
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return path + ": " + std::strerror(errno);
  // Checked by mode as well as by access(), which lets root in anywhere.
  if ((info.st_mode & S_IRWXU) != S_IRWXU) {
    return path + " cannot be read, written and entered (mode " + OctalMode(info.st_mode) + ")";
  }
  if (access(path.c_str(), R_OK | W_OK | X_OK) != 0) return path + ": " + std::strerror(errno);
  return std::nullopt;
}

FallbackFolder MakeFallbackRuntimeFolder(const std::string& cacheHome) {
  FallbackFolder result;
  if ((result.problem = CacheHomeProblem(cacheHome))) return result;
  const std::string folder = cacheHome + "/" + kFallbackName;
  if (mkdir(folder.c_str(), 0700) == 0) {
    chmod(folder.c_str(), 0700);  // whatever the umask took away
  } else if (errno != EEXIST) {
    result.problem = folder + ": " + std::strerror(errno);
    return result;
  }
  if ((result.problem = RuntimeFolderProblem(folder))) return result;
  result.folder = folder;
  return result;
}

RuntimeFolderChoice ChooseRuntimeFolder(const char* environmentValue,
                                        const std::string& cacheHome) {
  RuntimeFolderChoice choice;
  const bool set = environmentValue != nullptr && environmentValue[0] != '\0';
  std::string refusal;
  if (set) {
    const std::optional<std::string> problem = RuntimeFolderProblem(environmentValue);
    if (!problem) {
      choice.folder = environmentValue;
      return choice;
    }
    refusal = std::string(kVariable) + "=" + environmentValue + " cannot serve: " + *problem;
  }
  const FallbackFolder fallback = MakeFallbackRuntimeFolder(cacheHome);
  if (!fallback.problem) {
    choice.folder = fallback.folder;
    choice.replaced = true;
    if (set) choice.notice = refusal + "; using " + fallback.folder + " instead";
    return choice;
  }
  const std::string both =
      (set ? refusal + ", nor can the fallback: " : std::string(kVariable) + " is not set, and ") +
      *fallback.problem;
  if (std::optional<std::string> temporary = MakeTemporaryFolder()) {
    choice.folder = *temporary;
    choice.replaced = true;
    choice.notice =
        both + "; using " + *temporary + " for this run, where other running copies are not found";
  } else {
    choice.folder = set ? environmentValue : "";
    choice.notice = both + "; no other folder could be made either";
  }
  return choice;
}

std::string SettleRuntimeFolder() {
  const RuntimeFolderChoice choice = ChooseRuntimeFolder(std::getenv(kVariable), CacheHome());
  if (choice.replaced) setenv(kVariable, choice.folder.c_str(), 1);
  if (choice.notice) report::Warn(*choice.notice);
  return choice.folder;
}

std::optional<std::string> CurrentRuntimeFolder() {
  const char* value = std::getenv(kVariable);
  if (value != nullptr && !RuntimeFolderProblem(value)) return std::string(value);
  FallbackFolder fallback = MakeFallbackRuntimeFolder(CacheHome());
  if (fallback.problem) return std::nullopt;
  return fallback.folder;
}

}  // namespace linux_platform
