// The command text that the registry holds for a program: the form in which the desktop's
// default web browser reaches the launcher.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace runtime::emulated {

// Joins an argument vector into a command text: the program double-quoted when it holds a space,
// each argument left as it is unless it holds a blank or a character a command line treats
// specially, in which case it is double-quoted with \" \` \$ \\ escaped. nullopt when the
// program holds a double quote or is empty, since no command text can name it.
std::optional<std::string> FormatCommandText(const std::vector<std::string>& argv);

}  // namespace runtime::emulated
