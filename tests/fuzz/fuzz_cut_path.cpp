// Fuzzes the launcher's cut of the program out of a command text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "modules/OpenURLBas.h"

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::string> path = modules::CutExecutablePath(text);
  if (!path) {
    // Nothing is started only for an empty text, an empty program, or an unclosed quote.
    Check(text.empty() || text.front() == ' ' ||
          (text.front() == '"' && (text.find('"', 1) == std::string::npos || text[1] == '"')));
    return 0;
  }
  Check(!path->empty());
  Check(path->front() != '"');
  if (text.front() == '"') {
    // The quoted program: what stands between the opening quote and the next one.
    Check(text.compare(1, path->size(), *path) == 0);
    Check(path->find('"') == std::string::npos);
    Check(text[path->size() + 1] == '"');
  } else {
    // The unquoted program: everything up to the first space.
    Check(text.compare(0, path->size(), *path) == 0);
    Check(path->find(' ') == std::string::npos);
    Check(path->size() == text.size() || text[path->size()] == ' ');
  }
  return 0;
}
