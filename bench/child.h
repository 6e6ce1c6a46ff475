// Child processes of the benchmark: started with their output in the round's log, or run to their
// end for their output. The process control itself is the tests' (child_process.h).
#pragma once

#include <string>
#include <vector>

#include "child_process.h"

namespace bench {

// Started with no input and both output streams appended to a file; the caller ends it.
inline pid_t Spawn(const std::vector<std::string>& command, const std::string& errors) {
  return child_process::Spawn(command, {.in = child_process::Discarded(),
                                        .out = child_process::AppendedTo(errors),
                                        .err = child_process::WithStdout()});
}

// Runs a command to its end; its standard output (its complaints are dropped).
inline std::string Run(const std::vector<std::string>& command) {
  return child_process::Run(command, nullptr, {.err = child_process::Discarded()});
}

}  // namespace bench
