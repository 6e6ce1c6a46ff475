// Fuzzes the desktop entry's Exec splitting, the unwrapping of wrappers and the command text
// built from it. An input that starts with '[' is read as a whole desktop file first.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "linux/browser_command.h"
#include "modules/OpenURLBas.h"
#include "runtime/emulated/command_text.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

std::optional<std::string> ExecOfDesktopFile(const std::string& text) {
  GKeyFile* file = g_key_file_new();
  std::optional<std::string> exec;
  if (g_key_file_load_from_data(file, text.data(), text.size(), G_KEY_FILE_NONE, nullptr)) {
    if (gchar* value = g_key_file_get_string(file, "Desktop Entry", "Exec", nullptr)) {
      exec = value;
      g_free(value);
    }
  }
  g_key_file_free(file);
  return exec;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 8192) return 0;
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> exec =
      !input.empty() && input.front() == '[' ? ExecOfDesktopFile(input) : input;
  if (!exec) return 0;

  const auto words = linux_platform::SplitExec(*exec);
  if (!words) return 0;
  Check(!words->empty());
  for (const std::string& word : *words) Check(word.find('\0') == std::string::npos);

  // Launchers "exist" by a rule of the path alone, so that both outcomes are explored.
  const linux_platform::FlatpakExportDirs exports{"/home/u/.local/share/flatpak/exports/bin",
                                                  "/var/lib/flatpak/exports/bin"};
  auto exists = [](const std::string& path) {
    return !path.empty() && (static_cast<unsigned char>(path.back()) & 1) == 0;
  };
  const auto once = linux_platform::UnwrapLauncher(*words, exports, exists);
  if (!once) return 0;
  Check(!once->empty() && !once->front().empty());
  for (const std::string& word : *once) {
    Check(word != "%d" && word != "%D" && word != "%n" && word != "%N" && word != "%v" &&
          word != "%m");
  }
  // Unwrapping leaves nothing to unwrap.
  Check(linux_platform::UnwrapLauncher(*once, exports, exists) == once);

  const auto text = runtime::emulated::FormatCommandText(*once);
  if (!text) {
    Check(once->front().find('"') != std::string::npos);
    return 0;
  }
  // The launcher cuts out exactly the program; the arguments split back as they were.
  Check(modules::CutExecutablePath(*text) == once->front());
  const std::size_t programLength = once->front().find(' ') != std::string::npos
                                        ? once->front().size() + 2
                                        : once->front().size();
  const auto rest = linux_platform::SplitExec("x" + text->substr(programLength));
  Check(rest.has_value());
  Check(std::vector<std::string>(rest->begin() + 1, rest->end()) ==
        std::vector<std::string>(once->begin() + 1, once->end()));
  return 0;
}
