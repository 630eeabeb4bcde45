#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "cards/card_commands.h"
#include "cli/card_exchange.h"
#include "table/date_time.h"

namespace notavo::cli {

enum class CommandName {
  kHelp,
  kCreate,
  kCheck,
  kList,
  kShow,
  kAdd,
  kEdit,
  kRename,
  kDelete,
  kExport,
  kImport,
  kSalvage,
  kHistory,
  kRestore,
};

// A command line of notavo-cli, checked: the command has its operands and
// only the options it takes, each option's value is of the right form.
struct CommandLine {
  CommandName command = CommandName::kHelp;
  std::string data_file;      // DATAFILE, or DAMAGED for salvage
  std::optional<int32_t> id;  // show, edit, rename, delete, history
  std::optional<uint64_t> version;  // VERSION of restore
  bool deleted = false;             // --deleted of history
  std::string name;           // NAME of add and rename, as typed
  std::string second_file;    // SOURCE of import, OUTFILE of salvage
  std::optional<std::string> search;
  SearchField search_field = SearchField::kNames;  // --in
  std::optional<std::string> filter;
  std::optional<std::string> body;
  std::optional<std::string> body_file;  // "-" is standard input
  std::optional<TDateTime> created;
  // As --format gave it; without it export writes JSON and import goes by
  // the file name's extension (.csv, else JSON); history and restore write
  // text without it and take json only.
  std::optional<ExchangeFormat> format;
};

// Parses the arguments after the program name. Anything the tool does not
// understand raises UsageError. "--" ends the options, so that a name may
// start with a dash; options take their value as the next argument or after "=".
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

// The line printed after a usage error.
inline constexpr char kUsageLine[] =
    "Usage: notavo-cli COMMAND DATAFILE [ARGUMENTS] [OPTIONS]; see notavo-cli --help";

// What --help prints.
const char* HelpText();

}  // namespace notavo::cli
