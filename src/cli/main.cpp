// notavo-cli: the card file's data file from the command line.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "cli/cli_errors.h"
#include "cli/command_dispatcher.h"
#include "cli/command_line.h"
#include "cli/utf8_text.h"

namespace {

constexpr int kFailure = 1;
constexpr int kUsage = 2;

void PrintError(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
}

bool WriteOut(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
         std::fflush(stdout) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace notavo::cli;
  try {
    // argv[0], the program's own name, is left out of the arguments.
    const CommandLine command = ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
    // The output is written only once the command has run whole; a short write or a failed flush
    // gives exit status 1.
    if (!WriteOut(RunCommand(command))) {
      PrintError("Stream write error");
      return kFailure;
    }
    return 0;
  } catch (const UsageError& error) {  // first: it is a std::exception too
    PrintError(std::string("notavo-cli: ") + error.what());
    PrintError(kUsageLine);
    return kUsage;
  } catch (const std::exception& error) {
    // Any other failure prints only its message, made valid UTF-8, and gives status 1, where usage
    // errors give 2 and the usage line.
    PrintError(MessageToUtf8(error.what()));
    return kFailure;
  }
}
