// Command texts for the registry.
#include "runtime/emulated/command_text.h"

#include <algorithm>
#include <string_view>

namespace runtime::emulated {

namespace {

// An empty word is quoted so that it survives as "" and does not vanish. Control bytes, space, DEL
// and shell-special characters also force quotes.
bool NeedsQuotes(const std::string& word) {
  if (word.empty()) return true;
  return std::any_of(word.begin(), word.end(), [](unsigned char c) {
    return c <= ' ' || c == 0x7f ||
           std::string_view("\"'\\$`<>~|&;*?#()").find(static_cast<char>(c)) !=
               std::string_view::npos;
  });
}

std::string QuoteArgument(const std::string& word) {
  if (!NeedsQuotes(word)) return word;
  std::string quoted = "\"";
  for (char c : word) {
    // Inside double quotes only these four characters keep a special meaning, so only they get a
    // backslash. For example, a$b becomes "a\$b".
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace

std::optional<std::string> FormatCommandText(const std::vector<std::string>& argv) {
  if (argv.empty() || argv.front().empty() || argv.front().find('"') != std::string::npos) {
    return std::nullopt;
  }
  const std::string& program = argv.front();
  // The program is only wrapped in quotes and never escaped, so a program holding a double quote
  // cannot be written and was refused above.
  std::string text = program.find(' ') != std::string::npos ? "\"" + program + "\"" : program;
  for (std::size_t i = 1; i < argv.size(); ++i) {
    text += ' ';
    text += QuoteArgument(argv[i]);
  }
  return text;
}

}  // namespace runtime::emulated
