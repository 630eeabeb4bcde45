#pragma once

#include <string>

#include "cli/command_line.h"

namespace notavo::cli {

// Runs a command of notavo-cli on its data file and gives what it prints,
// UTF-8. Failures raise: the engine's own exceptions with its messages,
// CommandError for what the tool itself refuses.
std::string RunCommand(const CommandLine& command);

}  // namespace notavo::cli
