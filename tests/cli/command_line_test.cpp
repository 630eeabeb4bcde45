// The command line as the tool reads it: what each form means, and the exact
// words of each usage error.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/cli_errors.h"
#include "cli/command_line.h"
#include "cli/local_time_text.h"

namespace notavo::cli {
namespace {

using Arguments = std::vector<std::string>;

// Runs the parser and returns the message of the UsageError it throws, or "parsed" when it throws
// none, so each case compares a single string. Any other exception escapes and fails the test.
std::string UsageFailure(const Arguments& arguments) {
  try {
    ParseCommandLine(arguments);
  } catch (const UsageError& error) {
    return error.what();
  }
  // No expected message in the table reads "parsed", so a command line that parses wrongly can
  // never pass.
  return "parsed";
}

// A word in an operand slot, or the word after an option that takes a value, is taken as it stands
// even when it begins with a dash.
TEST(CommandLineTest, OperandsMayLookLikeOptionsWhereTheyCannotBeOne) {
  CommandLine line = ParseCommandLine(
      {"add", "cards.data", "-Draft", "--body=", "--created", "2009-11-20T14:30:00"});
  EXPECT_EQ(line.command, CommandName::kAdd);
  EXPECT_EQ(line.data_file, "cards.data");
  EXPECT_EQ(line.name, "-Draft");
  EXPECT_EQ(line.body, "");
  EXPECT_EQ(line.created, ParseLocalTime("2009-11-20T14:30:00"));

  // After "--", every word is an operand, so "--help" here is the card name and not a request for
  // help.
  line = ParseCommandLine({"add", "cards.data", "--", "--help"});
  EXPECT_EQ(line.name, "--help") << "after -- even --help is a name";
  EXPECT_EQ(ParseCommandLine({"list", "cards.data", "--search", "--filter"}).search, "--filter");
  // "-5" parses as a negative ID; no sign or range rule rejects it here.
  EXPECT_EQ(ParseCommandLine({"show", "cards.data", "-5"}).id, -5);
  EXPECT_EQ(ParseCommandLine({"edit", "x", "1", "--body", "--"}).body, "--");

  line = ParseCommandLine({"import", "cards.data", "-", "--format=csv"});
  EXPECT_EQ(line.second_file, "-");
  EXPECT_EQ(line.format, std::optional(ExchangeFormat::kCsv));
  // The last --in wins, and an --in that comes before --search is accepted.
  line = ParseCommandLine({"list", "f", "--in", "names", "--search", "a", "--in=contents"});
  EXPECT_EQ(line.search_field, SearchField::kContents) << "the last --in counts";
  EXPECT_EQ(ParseCommandLine({"list", "f", "--search", "a", "--in", "both"}).search_field,
            SearchField::kNamesAndContents);
  // --help outranks the unknown --nope, which alone would fail with "list takes no option --nope".
  EXPECT_EQ(ParseCommandLine({"list", "f", "--nope", "--help"}).command, CommandName::kHelp);
}

TEST(CommandLineTest, UsageErrorsSayWhatIsWrong) {
  // The add case with a bare --format shows the option is checked against the command before its
  // missing value is reported. 99999999999 is beyond the ID range but gets the same message as
  // "one".
  const std::pair<Arguments, const char*> cases[] = {
      {{}, "a command is missing"},
      {{"frobnicate", "f"}, "unknown command \"frobnicate\""},
      {{"--search", "x", "list", "f"}, "unknown command \"--search\""},
      {{"check"}, "check takes DATAFILE"},
      {{"rename", "f", "1"}, "rename takes DATAFILE ID NAME"},
      {{"salvage", "a", "b", "--", "c"}, "salvage takes DAMAGED OUTFILE"},
      {{"show", "f", "one"}, "ID must be a whole number, not \"one\""},
      {{"delete", "f", "99999999999"}, "ID must be a whole number, not \"99999999999\""},
      {{"add", "f", "n", "--format", "csv"}, "add takes no option --format"},
      {{"list", "f", "--nope=1"}, "list takes no option --nope"},
      {{"list", "f", "--="}, "list takes no option --"},
      {{"add", "f", "n", "--format"}, "add takes no option --format"},
      {{"export", "f", "--format"}, "--format needs a value"},
      {{"export", "f", "--format", "xml"}, "--format takes json or csv"},
      {{"list", "f", "--search", "a", "--in", "titles"}, "--in takes names, contents or both"},
      {{"add", "f", "n", "--created", "2009-02-30T00:00:00"},
       "--created takes a local time YYYY-MM-DDTHH:MM:SS[.mmm]"},
      {{"add", "f", "n", "--body", "a", "--body=b"}, "--body is given twice"},
      {{"list", "f", "--in", "names"}, "--in needs --search"},
      {{"list", "f", "--search", "a", "--filter", "x"}, "--search and --filter exclude each other"},
      {{"edit", "f", "1", "--body", "a", "--body-file", "b"},
       "--body and --body-file exclude each other"},
      {{"edit", "f", "1"}, "edit needs --body or --body-file"},
  };
  for (const auto& [arguments, message] : cases) {
    // Printing the arguments shows which case failed.
    EXPECT_EQ(UsageFailure(arguments), message) << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace notavo::cli
