// Arbitrary bytes as the arguments of notavo-cli, divided by NUL bytes as the
// system hands them over. A line the tool does not understand must be refused
// with a UsageError that says why; a line it takes must hold together.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_errors.h"
#include "cli/command_line.h"

namespace {

using notavo::cli::CommandLine;
using notavo::cli::CommandName;

std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
  std::vector<std::string> arguments;
  if (size == 0) return arguments;
  const auto* end = data + size;
  for (const auto* start = data;; ++start) {
    const auto* cut = std::find(start, end, '\0');
    arguments.emplace_back(start, cut);
    if (cut == end) return arguments;
    start = cut;
  }
}

bool HoldsTogether(const CommandLine& line, const std::vector<std::string>& arguments) {
  const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
  if (line.command == CommandName::kHelp) {
    return std::find(arguments.begin(), options_end, "--help") != options_end;
  }
  // history takes a card's ID or --deleted, one of the two.
  const bool takes_id = line.command == CommandName::kShow || line.command == CommandName::kEdit ||
                        line.command == CommandName::kRename ||
                        line.command == CommandName::kDelete ||
                        (line.command == CommandName::kHistory && !line.deleted);
  const bool takes_version = line.command == CommandName::kRestore;
  return takes_id == line.id.has_value() && takes_version == line.version.has_value() &&
         (!line.deleted || line.command == CommandName::kHistory) && !(line.search && line.filter) &&
         !(line.body && line.body_file) &&
         (line.command != CommandName::kEdit || line.body || line.body_file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> arguments = Arguments(data, size);
  try {
    if (!HoldsTogether(notavo::cli::ParseCommandLine(arguments), arguments)) __builtin_trap();
  } catch (const notavo::cli::UsageError& error) {
    if (error.what()[0] == '\0') __builtin_trap();
  }
  return 0;
}
