/*
 * Turns a command line, given from its command word on, into a CommandLine. ParseCommandLine finds
 * the command's row in the syntax table and reshapes the other arguments for CLI11 (ForCli11),
 * which gathers every option any command knows. It then refuses options the command lacks while
 * setting values in the order typed (SetOptions, SetOption), assigns operands by their role names
 * (SetOperands), and last checks options that depend on each other (CheckCombinations). The checks
 * here raise UsageError. HelpText gives the usage text.
 */
#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iterator>
#include <map>
#include <string_view>

#include "cli/cli_errors.h"
#include "cli/local_time_text.h"

namespace notavo::cli {

namespace {

// One row of the command table. The operand names serve both the messages and SetOperands, which
// assigns each operand by its name; a name in brackets marks an optional operand. options lists
// which of the known options this command accepts.
struct CommandSyntax {
  std::string_view word;
  CommandName command;
  std::vector<std::string_view> operands;  // names, for messages
  std::vector<std::string_view> options;
};

// Built once, on first use, and kept for the run.
const std::vector<CommandSyntax>& Commands() {
  static const std::vector<CommandSyntax> commands = {
      {"create", CommandName::kCreate, {"DATAFILE"}, {}},
      {"check", CommandName::kCheck, {"DATAFILE"}, {}},
      {"list", CommandName::kList, {"DATAFILE"}, {"--search", "--in", "--filter"}},
      {"show", CommandName::kShow, {"DATAFILE", "ID"}, {}},
      {"add", CommandName::kAdd, {"DATAFILE", "NAME"}, {"--body", "--body-file", "--created"}},
      {"edit", CommandName::kEdit, {"DATAFILE", "ID"}, {"--body", "--body-file"}},
      {"rename", CommandName::kRename, {"DATAFILE", "ID", "NAME"}, {}},
      {"delete", CommandName::kDelete, {"DATAFILE", "ID"}, {}},
      {"export", CommandName::kExport, {"DATAFILE"}, {"--format"}},
      {"import", CommandName::kImport, {"DATAFILE", "SOURCE"}, {"--format"}},
      {"salvage", CommandName::kSalvage, {"DAMAGED", "OUTFILE"}, {}},
      {"history", CommandName::kHistory, {"DATAFILE", "[ID]"}, {"--deleted", "--format"}},
      {"restore", CommandName::kRestore, {"DATAFILE", "VERSION"}, {"--format"}},
  };
  return commands;
}

// The word must match exactly, letter case included.
const CommandSyntax& FindCommand(std::string_view word) {
  for (const CommandSyntax& syntax : Commands()) {
    if (syntax.word == word) return syntax;
  }
  throw UsageError("unknown command \"" + std::string(word) + "\"");
}

// Every option some command takes.
constexpr std::string_view kOptions[] = {"--search",    "--in",      "--filter", "--body",
                                         "--body-file", "--created", "--format"};

// The options that take no value.
constexpr std::string_view kFlags[] = {"--deleted"};

// Only options that take a value match, and ForCli11 then treats the following argument as that
// value. The flag --deleted and the joined form --format=json do not match.
bool IsOption(std::string_view argument) {
  return std::find(std::begin(kOptions), std::end(kOptions), argument) != std::end(kOptions);
}

bool Takes(const CommandSyntax& syntax, std::string_view option) {
  return std::find(syntax.options.begin(), syntax.options.end(), option) != syntax.options.end();
}

[[noreturn]] void RefuseOption(const CommandSyntax& syntax, const std::string& option) {
  throw UsageError(std::string(syntax.word) + " takes no option " + option);
}

// A whole number of the operand's type, or a usage error naming the operand.
template <typename Number>
Number ParseWholeNumber(const std::string& text, std::string_view operand) {
  Number number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  // from_chars takes no sign for an unsigned type and no leading '+' or blank, and it reports an
  // out-of-range value. So ID 3000000000 fails for int32_t, "12a" fails on its trailing letter,
  // and an empty text is refused outright.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw UsageError(std::string(operand) + " must be a whole number, not \"" + text + "\"");
  }
  return number;
}

void SetOption(CommandLine& line, std::string_view option, const std::string& value) {
  // Refuses a second value for the options stored through it. --in and --format are assigned
  // directly, so for them the last one given wins.
  auto set_once = [&](auto& slot, auto parsed) {
    if (slot) throw UsageError(std::string(option) + " is given twice");
    slot = std::move(parsed);
  };
  if (option == "--search") {
    set_once(line.search, value);
  } else if (option == "--filter") {
    set_once(line.filter, value);
  } else if (option == "--body") {
    set_once(line.body, value);
  } else if (option == "--body-file") {
    set_once(line.body_file, value);
  } else if (option == "--in") {
    if (value == "names") {
      line.search_field = SearchField::kNames;
    } else if (value == "contents") {
      line.search_field = SearchField::kContents;
    } else if (value == "both") {
      line.search_field = SearchField::kNamesAndContents;
    } else {
      throw UsageError("--in takes names, contents or both");
    }
  } else if (option == "--format") {
    if (value != "json" && value != "csv") throw UsageError("--format takes json or csv");
    line.format = value == "json" ? ExchangeFormat::kJson : ExchangeFormat::kCsv;
  } else if (option == "--created") {
    // The time is parsed here, so a malformed --created is a usage error before any file is
    // opened.
    const std::optional<TDateTime> created = ParseLocalTime(value);
    if (!created) throw UsageError("--created takes a local time YYYY-MM-DDTHH:MM:SS[.mmm]");
    set_once(line.created, *created);
  }
}

void CheckCombinations(const CommandLine& line, const std::vector<std::string>& given) {
  const auto was_given = [&](std::string_view option) {
    return std::find(given.begin(), given.end(), option) != given.end();
  };
  // given is needed because search_field always holds a value and cannot show whether --in was
  // typed.
  if (was_given("--in") && !line.search) throw UsageError("--in needs --search");
  if (line.search && line.filter) throw UsageError("--search and --filter exclude each other");
  if (line.body && line.body_file) throw UsageError("--body and --body-file exclude each other");
  if (line.command == CommandName::kEdit && !line.body && !line.body_file) {
    throw UsageError("edit needs --body or --body-file");
  }
  // history and restore print only text or JSON, so CSV is refused for them.
  const bool lists_history =
      line.command == CommandName::kHistory || line.command == CommandName::kRestore;
  if (lists_history && line.format == ExchangeFormat::kCsv) {
    throw UsageError(std::string("--format of history and restore takes json"));
  }
  // Equality means both or neither were given, and exactly one of ID and --deleted is required.
  if (line.command == CommandName::kHistory && line.id.has_value() == line.deleted) {
    throw UsageError("history takes an ID or --deleted");
  }
}

void SetOperands(CommandLine& line, const CommandSyntax& syntax,
                 const std::vector<std::string>& operands) {
  const size_t optional = static_cast<size_t>(
      std::count_if(syntax.operands.begin(), syntax.operands.end(),
                    [](std::string_view name) { return name.starts_with('['); }));
  // For history, the operands DATAFILE and [ID] give optional = 1, so one or two operands pass.
  // The message lists every name, brackets included.
  if (operands.size() > syntax.operands.size() ||
      operands.size() < syntax.operands.size() - optional) {
    std::string expected;
    for (std::string_view name : syntax.operands) expected += " " + std::string(name);
    throw UsageError(std::string(syntax.word) + " takes" + expected);
  }
  // Every command's first operand is required, so the check above guarantees that operands[0]
  // exists.
  line.data_file = operands[0];
  for (size_t index = 1; index < operands.size(); ++index) {
    const std::string_view role = syntax.operands[index];
    if (role == "ID" || role == "[ID]") {
      line.id = ParseWholeNumber<int32_t>(operands[index], "ID");
    } else if (role == "VERSION") {
      line.version = ParseWholeNumber<uint64_t>(operands[index], "VERSION");
    } else if (role == "NAME") {
      line.name = operands[index];
    } else {
      line.second_file = operands[index];
    }
  }
}

// "--name=", an empty value to the tool, which CLI11 would take as asking
// for the next argument.
bool IsEmptyValueForm(const std::string& argument) {
  // The name needs at least one character, and its only '=' must be last: "--body=" matches,
  // "--body=a=" does not.
  return argument.size() > 3 && argument.starts_with("--") &&
         argument.find('=') == argument.size() - 1;
}

// The arguments after the command word, made ready for CLI11. An empty value
// after "=" becomes an argument of its own, and an option at the very end,
// which has no value, is kept back: the tool reports it after what comes
// before it.
struct Cli11Input {
  std::vector<std::string> arguments;  // last first, as CLI11 takes them
  std::optional<std::string> option_without_value;
};

// Starts after the command word. value_next marks the current argument as the value of the option
// before it, so a value may itself be "--" or look like an option.
Cli11Input ForCli11(const std::vector<std::string>& arguments) {
  std::vector<std::string> ready;
  bool value_next = false;
  auto argument = arguments.begin() + 1;
  for (; argument != arguments.end() && (value_next || *argument != "--"); ++argument) {
    // Splits the argument into the option and an empty argument, which CLI11 then takes as the
    // value. The value is already supplied, so value_next stays false.
    if (!value_next && IsEmptyValueForm(*argument)) {
      ready.push_back(argument->substr(0, argument->size() - 1));
      ready.emplace_back();
      continue;
    }
    ready.push_back(*argument);
    value_next = !value_next && IsOption(*argument);
  }
  // The first "--" that is not a value, and everything after it, pass unchanged for OperandsOf to
  // find.
  ready.insert(ready.end(), argument, arguments.end());
  Cli11Input input;
  // This is true only when the very last argument is a value-taking option, as in "add f.nv Name
  // --body". That option is held back so that the rest is parsed first.
  if (value_next) {
    input.option_without_value = std::move(ready.back());
    ready.pop_back();
  }
  input.arguments.assign(std::make_move_iterator(ready.rbegin()),
                         std::make_move_iterator(ready.rend()));
  return input;
}

// CLI11 reads every option of every command, so that one given to the wrong
// command is refused in its turn. What it leaves over are the operands, the
// options no command has, and the first "--", which ends the options; all in
// their order.
void AddOptions(CLI::App& app) {
  app.set_help_flag();  // --help is the tool's, wherever it stands
  // Unknown options and operands stay in remaining() instead of failing the parse.
  app.allow_extras();
  for (std::string_view option : kOptions) {
    // Every occurrence keeps its own value, so a repeated option reaches SetOption, which decides
    // whether the repeat is refused.
    app.add_option(std::string(option))
        ->expected(1)
        ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  }
  for (std::string_view flag : kFlags) app.add_flag(std::string(flag));
}

std::vector<std::string> OperandsOf(const CommandSyntax& syntax,
                                    std::vector<std::string> left_over) {
  // Only arguments before the first "--" can be options; after it, even "--x" is an operand.
  const auto marker = std::find(left_over.begin(), left_over.end(), "--");
  for (auto unknown = left_over.begin(); unknown != marker; ++unknown) {
    // A leftover that starts with "--" is an option no command has. It is named without its
    // "=value": "--colour=red" gives "takes no option --colour".
    if (unknown->starts_with("--")) RefuseOption(syntax, unknown->substr(0, unknown->find('=')));
  }
  if (marker != left_over.end()) left_over.erase(marker);
  return left_over;
}

// Sets the options in the order given and names each option given.
std::vector<std::string> SetOptions(CommandLine& line, const CommandSyntax& syntax,
                                    const CLI::App& app) {
  std::vector<std::string> given;
  // parse_order lists an option once per occurrence. This map counts, per option, how many of its
  // results were used, so the nth occurrence gets the nth value: "--search a --search b" sets "a"
  // and then fails in set_once on "b".
  std::map<const CLI::Option*, size_t> values_taken;
  for (const CLI::Option* option : app.parse_order()) {
    const std::string name = option->get_name();
    // Options are refused in the order typed, so the first one foreign to the command is the one
    // named.
    if (!Takes(syntax, name)) RefuseOption(syntax, name);
    if (name == "--deleted") {
      line.deleted = true;
    } else {
      SetOption(line, name, option->results()[values_taken[option]++]);
    }
    given.push_back(name);
  }
  return given;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
  CommandLine line;
  const auto options_end = std::find(arguments.begin(), arguments.end(), "--");
  // --help anywhere before the first "--", even in the command word's place, returns the line as
  // default-constructed, before the command is looked up or anything else is checked.
  if (std::find(arguments.begin(), options_end, "--help") != options_end) return line;
  if (arguments.empty()) throw UsageError("a command is missing");
  const CommandSyntax& syntax = FindCommand(arguments[0]);
  line.command = syntax.command;

  CLI::App app;
  AddOptions(app);
  Cli11Input input = ForCli11(arguments);
  app.parse(input.arguments);
  // The order of these steps decides which fault is reported when there are several. Unknown
  // options come first, then options foreign to the command or with bad values, then a trailing
  // option without a value, then the operand count, then the combinations.
  const std::vector<std::string> operands = OperandsOf(syntax, app.remaining());
  const std::vector<std::string> given = SetOptions(line, syntax, app);
  if (const std::optional<std::string>& option = input.option_without_value) {
    // An option the command does not take is refused as such even when its value is missing.
    if (!Takes(syntax, *option)) RefuseOption(syntax, *option);
    throw UsageError(*option + " needs a value");
  }
  SetOperands(line, syntax, operands);
  CheckCombinations(line, given);
  return line;
}

// A raw string literal with static storage, so the pointer stays valid for the whole run and needs
// no freeing.
const char* HelpText() {
  return R"(notavo-cli: work with a Torvane Notavo data file from the command line.

Usage: notavo-cli COMMAND DATAFILE [ARGUMENTS] [OPTIONS]

Commands:
  create DATAFILE
      Write a data file holding no cards. Fails when DATAFILE exists.
  check DATAFILE
      Load the data file and print "<n> cards", or print why it does not load.
  list DATAFILE [--search TEXT [--in names|contents|both]] [--filter EXPR]
      Print "<ID><TAB><NAME>" for every card shown, in the file's order.
      --search shows the cards whose name (with --in contents, body; with
      --in both, either) holds TEXT, as the program's search bar does:
      TEXT is looked for exactly as typed, in any letter case of any script
      and any spelling of its accents, except that * stands for any run of
      characters, ? for one character, and [...] with its closing bracket
      for one of a set. --filter shows the cards for which the filter
      expression EXPR holds, e.g. "ID > 10".
  show DATAFILE ID
      Print the body of the card with that ID exactly, without a line break.
  add DATAFILE NAME [--body TEXT | --body-file PATH] [--created TIME]
      Add a card and print its ID. The name is trimmed of blanks and must
      be 1 to 49 characters that no other card's name has exactly. TIME is
      local time YYYY-MM-DDTHH:MM:SS[.mmm]; the default is now.
  edit DATAFILE ID (--body TEXT | --body-file PATH)
      Replace the body of a card.
  rename DATAFILE ID NAME
      Give a card a new name, by the rules of add; its own name passes.
  delete DATAFILE ID
      Delete a card.
  export DATAFILE [--format json|csv]
      Print every card. JSON (the default) is an array of objects with id,
      name, text, created (local time, or null) and status (0 unchanged,
      1 modified since it was added); CSV has the header
      id,name,text,created,status and one record per card.
  import DATAFILE SOURCE [--format json|csv]
      Add the cards of SOURCE, in export's shape, and print how many.
      Without --format, a SOURCE named *.csv is read as CSV, any other as
      JSON; SOURCE may be - (standard input), a pipe or a FIFO. IDs
      are drawn anew; id and status are ignored; a missing text is no body,
      a missing created is now. A name that is empty, too long or taken
      (also within SOURCE) fails the whole import and nothing is saved.
  salvage DAMAGED OUTFILE
      Read DAMAGED as far as it can be read and write the cards read
      completely into the new data file OUTFILE; print "<n> cards salvaged"
      and why reading stopped. Fails when the file's column descriptions
      cannot be read.

  history DATAFILE ID [--format json]
      Print the earlier versions of a card, newest first, one a line:
      "<VERSION><TAB><replaced at><TAB>edited|renamed|deleted<TAB><bytes>
      <TAB><NAME>". Every save keeps the versions it replaces or deletes in
      the history file beside the data file (its name with .history added).
  history DATAFILE --deleted [--format json]
      Print the deleted cards, newest deletion first: "<VERSION><TAB>
      <deleted at><TAB><ID><TAB><NAME><TAB><first line of the body>".
  restore DATAFILE VERSION [--format json]
      Bring a version back: an edited card's body, or a renamed card's name,
      becomes the card's again (its current one goes to the history); a
      deleted card, or a version of a card no longer there, comes back as a
      new card, under its name or, when taken, the name followed by
      (restored), with a number when that is taken too. Prints the
      card's ID.

Every command that changes the data file saves it once, keeping the previous
file as its backup (the data file's name with the extension .backup).
A PATH or SOURCE of "-" is standard input. Text on the command line, in
files and on output is UTF-8, kept as it is; text that is not valid UTF-8 is
refused. "--" ends the options.

Exit status: 0 success, 1 failure (the reason is printed on standard error),
2 a command line that is not understood.
)";
}

}  // namespace notavo::cli
