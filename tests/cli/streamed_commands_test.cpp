// check, list, show and export read the data file a card at a time; what
// they print must be what they printed when they loaded the whole table
// first. That answer is worked out here over the table itself, loaded as the
// tool loaded it, for each command over realistic and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cards/card_commands.h"
#include "cards/card_table.h"
#include "cli/card_exchange.h"
#include "cli/cli_errors.h"
#include "cli/command_line.h"
#include "cli/local_time_text.h"
#include "cli/utf8_text.h"
#include "cli_fixture.h"
#include "query/mem_table.h"
#include "storage/binary_stream_format.h"
#include "storage/file_helpers.h"
#include "storage/table_format_io.h"
#include "text/escaped_text.h"

namespace notavo::cli {
namespace {

using test_support::CliTest;
using test_support::Hex;
using test_support::Outcome;
using test_support::ReadFile;
using test_support::WriteFile;

std::optional<std::string> TextOrNull(TField& field) {
  if (field.IsNull()) return std::nullopt;
  return field.AsString();
}

// The commands as they ran over the whole table.
std::string AnswerOfTheTable(TzebMemTable& cards, const CommandLine& command) {
  const auto field = [&cards](const char* name) -> TField& { return cards.FieldByName(name); };
  switch (command.command) {
    case CommandName::kCheck:
      return std::to_string(cards.RecordCount()) + " cards\n";
    case CommandName::kList: {
      if (command.search) {
        CardCommands(cards).Search(CheckedUtf8(*command.search, "The search text"),
                                   command.search_field);
      } else if (command.filter) {
        cards.SetFilter(CheckedUtf8(*command.filter, "The filter expression"));
        cards.SetFiltered(true);
      }
      std::string out;
      for (cards.First(); !cards.Eof(); cards.Next()) {
        out += field(kCardId).AsString() + '\t' +
               EscapeControlCharacters(field(kCardName).AsString()) + '\n';
      }
      return out;
    }
    case CommandName::kShow:
      if (!CardCommands(cards).LocateCardById(*command.id))
        throw CommandError("No card has the ID " + std::to_string(*command.id) + ".");
      return field(kCardText).AsString();
    case CommandName::kExport: {
      CardWriter writer(command.format.value_or(ExchangeFormat::kJson));
      for (cards.First(); !cards.Eof(); cards.Next()) {
        ExchangedCard card;
        if (!field(kCardId).IsNull()) card.id = field(kCardId).AsInteger();
        card.name = TextOrNull(field(kCardName));
        card.text = TextOrNull(field(kCardText));
        if (!field(kCardDateCreated).IsNull())
          card.created = FormatLocalTime(field(kCardDateCreated).AsDateTime());
        card.status = cards.ActiveBuffer()->RowStatus;
        writer.Write(card);
      }
      return std::move(writer).Finish();
    }
    default:
      ADD_FAILURE() << "not a reading command";
      return {};
  }
}

// What the tool printed and how it ended when it loaded the table first.
Outcome OutcomeOfTheTable(const std::vector<std::string>& arguments) {
  try {
    const CommandLine command = ParseCommandLine(arguments);
    std::unique_ptr<TzebMemTable> cards = CreateCardTable();
    cards->Close();
    TzebBinaryStreamFormat format;
    LoadFromFileWithFormat(*cards, RealPathOf(command.data_file), &format);
    return {0, AnswerOfTheTable(*cards, command), ""};
  } catch (const std::exception& error) {
    return {1, "", MessageToUtf8(error.what()) + "\n"};
  }
}

// A record of the card table's layout: each version a status and the ID,
// NAME, TEXT and DATE_CREATED slots ("09" a null slot).
std::string Version(int status, std::string_view id_slot, const std::string& name,
                    const std::string& text) {
  const auto text_slot = [](const std::string& value) {
    return Hex("08 06") + static_cast<char>(value.size()) + value;
  };
  return Hex("02") + static_cast<char>(status) + Hex(id_slot) + text_slot(name) +
         text_slot(text) + Hex("08 05 00 A8 AA AA AA 9A C9 9C 0E 40");
}
std::string Record(const std::string& versions) {
  return Hex("01") + versions + Hex("00");
}

// The empty index list and the type header of the card table, where an index
// list may be put in.
const std::string kNoIndexThenTypeHeader = Hex("01 00 01 02 04 02 0E 02 01 02 10 02 0B 00");

// The index list with one index over the fields, unique or not.
std::string WithIndex(std::string file, std::string_view fields, bool unique) {
  const std::string index = Hex("01 06 02 49 58 06") + static_cast<char>(fields.size()) +
                            std::string(fields) + Hex("06 00 08 08 08") + Hex(unique ? "09" : "08") +
                            Hex("00");
  const size_t at = file.find(kNoIndexThenTypeHeader);
  EXPECT_NE(at, std::string::npos);
  return file.replace(at, 2, index);
}

class StreamedCommandsTest : public CliTest {
 protected:
  // Realistic cards in several scripts from the shared generator, imported
  // by the tool, a few of them edited since (status 1).
  std::string RealisticFile() {
    const std::string csv = Path("cards.csv");
    const std::string generate = "python3 '" NOTAVO_CARD_GENERATOR "' -n 300 --seed 11 --scripts 0.2 > '" +
                                 csv + "'";
    EXPECT_EQ(std::system(generate.c_str()), 0);
    Ok({"create", "realistic.data"});
    Ok({"import", "realistic.data", csv});
    for (const char* id : {"3", "40", "41"}) Ok({"edit", "realistic.data", id, "--body", "Edited quokka"});
    Ok({"delete", "realistic.data", "5"});
    return ReadFile(Path("realistic.data"));
  }
};

TEST_F(StreamedCommandsTest, PrintWhatTheTableBuildingCommandsPrinted) {
  const std::string realistic = RealisticFile();
  // Records the tool does not write but reads: a deleted one, one with an
  // older version, one without an ID, a second card with ID 1.
  const std::string crafted =
      Record(Version(3, "08 03 E8 03", "Deleted quokka", "gone")) +
      Record(Version(1, "08 03 E9 03", "Newer quokka", "new") +
             Version(0, "08 03 E9 03", "Older quokka", "old")) +
      Record(Version(2, "09", "No ID", "nothing")) +
      Record(Version(0, "08 02 01", "Twin of one", "the second card 1"));
  std::string with_records = realistic;
  with_records.insert(with_records.size() - 1, crafted);
  std::string bad_status = realistic;
  bad_status[bad_status.find(kNoIndexThenTypeHeader) + kNoIndexThenTypeHeader.size() + 3] = 4;
  std::string no_text_column = realistic;
  for (int twice = 0; twice < 2; ++twice)
    no_text_column.replace(no_text_column.find("TEXT"), 4, "BODY");

  const std::vector<std::pair<std::string, std::string>> files = {
      {"realistic.data", realistic},
      {"crafted.data", with_records},
      {"indexed.data", WithIndex(with_records, "ID", false)},
      {"unique.data", WithIndex(with_records, "ID", true)},
      {"unknown-index.data", WithIndex(realistic, "NOPE", false)},
      {"cut.data", realistic.substr(0, realistic.size() * 2 / 3)},
      {"cut-in-column.data", realistic.substr(0, 20)},
      {"bad-status.data", bad_status},
      {"no-text.data", no_text_column},
  };
  for (const auto& [name, content] : files) WriteFile(Path(name), content);

  std::string stars = "a";
  for (int i = 0; i < 29; ++i) stars += "*a";
  const std::vector<std::vector<std::string>> commands = {
      {"check"},
      {"list"},
      {"list", "--search", "quokka"},
      {"list", "--search", "th?ir", "--in", "contents"},
      {"list", "--search", "ST", "--in", "both"},
      {"list", "--search", "\xD0\xB3\xD0\xBE\xD1\x80", "--in", "both"},
      {"list", "--search", ""},
      {"list", "--search", stars},
      {"list", "--search", "caf\xE9"},
      {"list", "--filter", "ID < 40 and NAME like '%a%'"},
      {"list", "--filter", "ID >"},
      {"list", "--filter", "ID / (ID - 7) > 0"},
      {"show", "1"},
      {"show", "42"},
      {"show", "5"},
      {"show", "1000"},
      {"show", "1001"},
      {"export"},
      {"export", "--format", "csv"},
  };
  for (const auto& [name, content] : files) {
    for (const std::vector<std::string>& command : commands) {
      std::vector<std::string> arguments = {command[0], Path(name)};
      arguments.insert(arguments.end(), command.begin() + 1, command.end());
      SCOPED_TRACE(name + " " + ::testing::PrintToString(command));
      const Outcome expected = OutcomeOfTheTable(arguments);
      const Outcome streamed = Cli(arguments);
      EXPECT_EQ(streamed.status, expected.status);
      EXPECT_EQ(streamed.out, expected.out);
      EXPECT_EQ(streamed.err, expected.err);
    }
  }
  // The table's answers are what they should be, not failures all along.
  const std::string crafted_list = Ok({"list", "crafted.data", "--search", "quokka"});
  EXPECT_NE(crafted_list.find("1001\tNewer quokka\n"), std::string::npos) << crafted_list;
  EXPECT_EQ(crafted_list.find("Older"), std::string::npos);
  EXPECT_EQ(crafted_list.find("Deleted"), std::string::npos);
  EXPECT_EQ(Ok({"check", "indexed.data"}), "302 cards\n");
  EXPECT_EQ(Fails({"check", "unique.data"}), "Duplicate index value. Operation aborted.\n");
  EXPECT_EQ(Fails({"list", "cut.data", "--filter", "ID >"}), "Stream read error\n");
  EXPECT_EQ(Fails({"list", "realistic.data", "--filter", "ID / (ID - 7) > 0"}),
            "Floating point division by zero\n");
}

}  // namespace
}  // namespace notavo::cli
