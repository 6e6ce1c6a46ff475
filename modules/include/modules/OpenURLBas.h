// Opens an address with the web browser that the registry names as the desktop's default.
#pragma once

#include <optional>
#include <string>

namespace modules {

// Reads the default browser's command text from the registry (afresh on every call) and starts
// its program with the address, exactly as given, as the one argument. Does nothing when the key
// is missing or the command names no program; a program that cannot be started is ignored.
void OpenURL(std::string& url);

// The program of a command text: the text between a leading double quote and the quote that
// closes it, or else everything before the first space. nullopt when that is empty or the
// opening quote is never closed.
std::optional<std::string> CutExecutablePath(const std::string& commandText);

}  // namespace modules
