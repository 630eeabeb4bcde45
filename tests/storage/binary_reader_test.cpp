// What the binary format accepts when it loads: older layouts, lenient
// values, and the state a failed load leaves the table in.
#include <gtest/gtest.h>

#include <string>

#include "card_file_fixture.h"
#include "storage/record_sink.h"
#include "text/memory_stream.h"

namespace notavo {
namespace {

using testing::kCardDateCreated;
using testing::kCardId;
using testing::kCardName;
using testing::kCardText;
using testing::CardFileTest;
using testing::EmptyCardFile;
using testing::Hex;
using testing::kGroceriesCreated;
using testing::kOneCardFile;

// Items 1 to 8 of the card table's column descriptions.
constexpr std::string_view kColumnItems[] = {
    "06 02 49 44 · 06 07 41 75 74 6F 49 6E 63 · 02 00 · 06 02 49 44 · 06 00 · 02 0A · 09 · 08",
    "06 04 4E 41 4D 45 · 06 06 53 74 72 69 6E 67 · 02 32 · 06 04 4E 41 4D 45 · 06 00 · 02 32 · 09 "
    "· 08",
    "06 04 54 45 58 54 · 06 04 4D 65 6D 6F · 02 00 · 06 04 54 45 58 54 · 06 00 · 02 0A · 08 · 08",
    "06 0C 44 41 54 45 5F 43 52 45 41 54 45 44 · 06 08 44 61 74 65 54 69 6D 65 · 02 00"
    " · 06 0C 44 41 54 45 5F 43 52 45 41 54 45 44 · 06 00 · 02 12 · 09 · 08"};
constexpr std::string_view kKindData = "06 04 44 61 74 61";
constexpr std::string_view kNoDefault = "06 00";
constexpr std::string_view kTypeHeader = "01 02 04 02 0E 02 01 02 10 02 0B 00";
// The values of the card Groceries, each after its null flag when the layout has them.
constexpr std::string_view kGroceriesValues[] = {"02 01", "06 09 47 72 6F 63 65 72 69 65 73",
                                                 "06 0B 4D 69 6C 6B 2C 20 62 72 65 61 64",
                                                 "05 00 A8 AA AA AA 9A C9 9C 0E 40"};

// The one-card file as a writer of the given layout version wrote it; 100
// stands for a file without a version number.
std::string OneCardFileOfVersion(int version) {
  std::string file = Hex("54 50 46 30");
  if (version != 100) file += Hex("03") + static_cast<char>(version) + Hex("00");
  file += Hex("01");
  for (std::string_view items : kColumnItems) {
    file += Hex(items);
    if (version >= 250) file += Hex(kKindData);
    if (version >= 251) file += Hex(kNoDefault);
  }
  file += Hex("00");
  if (version >= 200) file += Hex("01 00");
  file += Hex(kTypeHeader) + Hex("01");
  if (version >= 230) file += Hex("01 02 01");
  for (std::string_view value : kGroceriesValues) {
    if (version >= 249) file += Hex("08");
    file += Hex(value);
  }
  if (version >= 230) file += Hex("00");
  return file + Hex("00");
}

// The empty card table's file with these record entries in its record list.
std::string CardFileWithRecords(const std::string& records) {
  std::string file = EmptyCardFile();
  return file.substr(0, file.size() - 1) + records + Hex("00");
}

// A record entry of status 0 with the given slots of ID, NAME, TEXT and DATE_CREATED.
std::string Record(std::string_view id, const std::string& name, std::string_view text,
                   std::string_view date) {
  return Hex("01 02 00") + Hex(id) + name + Hex(text) + Hex(date) + Hex("00");
}

std::string NameSlot(const std::string& name) {
  return Hex("08 06") + static_cast<char>(name.size()) + name;
}

constexpr std::string_view kDateSlot = "08 05 00 A8 AA AA AA 9A C9 9C 0E 40";

TEST_F(CardFileTest, ReadsEveryOlderLayoutVersion) {
  EXPECT_EQ(OneCardFileOfVersion(251), Hex(kOneCardFile));
  for (int version : {100, 199, 200, 229, 230, 248, 249, 250, 251, 255}) {
    SCOPED_TRACE(version);
    ASSERT_EQ(LoadFailure(OneCardFileOfVersion(version)), "");
    EXPECT_EQ(cards->RecordCount(), 1);
    EXPECT_EQ(Field(kCardId).AsInteger(), 1);
    EXPECT_EQ(Field(kCardName).AsString(), "Groceries");
    EXPECT_EQ(Field(kCardText).AsString(), "Milk, bread");
    EXPECT_DOUBLE_EQ(Field(kCardDateCreated).AsDateTime(), kGroceriesCreated);
    EXPECT_EQ(cards->ActiveBuffer()->RowStatus, version >= 230 ? rsModified : rsUnmodified);
    EXPECT_EQ(cards->Fields()[2]->Kind(), FieldKind::fkData);
  }
}

// A change of the one-card file: `replaced` bytes at `offset` become `by`.
struct Variant {
  size_t offset;
  size_t replaced;
  std::string by;
};

std::string OneCardFileWith(const Variant& change) {
  return Hex(kOneCardFile).replace(change.offset, change.replaced, change.by);
}

TEST_F(CardFileTest, ValuesAreReadLeniently) {
  const std::string utf16_name =
      Hex("12 09 00 00 00 47 00 72 00 6F 00 63 00 65 00 72 00 69 00 65 00 73 00");
  const Variant cases[] = {
      {185, 2, Hex("04 01 00 00 00")},   // ID as a 32-bit integer
      {185, 2, Hex("03 01 00")},         // ID as a 16-bit integer
      {55, 2, Hex("04 32 00 00 00")},    // size as a 32-bit integer
      {184, 1, Hex("00")},               // a null flag other than 09 means present
      {184, 1, Hex("07")},               //
      {214, 11, Hex("04 C9 9C 00 00")},  // the date as a whole number of days
      {188, 2, Hex("0C 09 00 00 00")},   // the name as a long text
      {188, 11, utf16_name},             // the name as UTF-16
      {227, 0, "bytes after the record list are never read"},
  };
  for (const Variant& change : cases) {
    SCOPED_TRACE(change.offset);
    ASSERT_EQ(LoadFailure(OneCardFileWith(change)), "");
    EXPECT_EQ(Field(kCardId).AsInteger(), 1);
    EXPECT_EQ(Field(kCardName).AsString(), "Groceries");
    EXPECT_EQ(Field(kCardText).AsString(), "Milk, bread");
    EXPECT_EQ(cards->Fields()[1]->Size(), 50);
  }
}

TEST_F(CardFileTest, NamesAreCutToTheirSizeAndAtAZeroByte) {
  Load(CardFileWithRecords(
      Record("08 02 01", NameSlot(std::string(60, 'n')), "09", kDateSlot) +
      Record("08 02 02", NameSlot(std::string("Bob\0Alice", 9)), "09", kDateSlot)));
  EXPECT_EQ(Names(), (std::vector<std::string>{std::string(50, 'n'), "Bob"}));
}

TEST_F(CardFileTest, ADateOfExactlyZeroComesBackNull) {
  Load(CardFileWithRecords(
      Record("08 02 01", NameSlot("A"), "09", "08 05 00 00 00 00 00 00 00 00 00 00") +
      Record("08 02 02", NameSlot("B"), "09", "08 02 00")));
  for (cards->First(); !cards->Eof(); cards->Next()) {
    EXPECT_TRUE(Field(kCardDateCreated).IsNull()) << Field(kCardName).AsString();
  }
}

TEST_F(CardFileTest, AColumnThatIsNotLoadedIsSkippedByItsTypeFromTheHeader) {
  // ID, a calculated string column X, then the card table's other three.
  const std::string file =
      Hex("54 50 46 30 03 FB 00 01") + Hex(kColumnItems[0]) + Hex(kKindData) + Hex(kNoDefault) +
      Hex("06 01 58 · 06 06 53 74 72 69 6E 67 · 02 0A · 06 01 58 · 06 00 · 02 0A · 08 · 08") +
      Hex("06 0A 43 61 6C 63 75 6C 61 74 65 64") + Hex(kNoDefault) + Hex(kColumnItems[1]) +
      Hex(kKindData) + Hex(kNoDefault) + Hex(kColumnItems[2]) + Hex(kKindData) + Hex(kNoDefault) +
      Hex(kColumnItems[3]) + Hex(kKindData) + Hex(kNoDefault) + Hex("00 01 00") +
      Hex("01 02 05 02 0E 02 01 02 01 02 10 02 0B 00") + Hex("01 01 02 00 08 02 07") +
      Hex("08 06 03 61 62 63") + NameSlot("Groceries") + Hex("09") + Hex(kDateSlot) + Hex("00 00");
  ASSERT_EQ(LoadFailure(file), "");
  ASSERT_EQ(cards->Fields().size(), 5u);
  EXPECT_EQ(cards->FieldByName("X").Kind(), FieldKind::fkCalculated);
  EXPECT_TRUE(cards->FieldByName("X").IsNull());
  EXPECT_EQ(Field(kCardId).AsInteger(), 7);
  EXPECT_EQ(Field(kCardName).AsString(), "Groceries");
}

TEST_F(CardFileTest, LastAutoIncIsTheLargestIdLoaded) {
  Load(CardFileWithRecords(Record("08 02 03", NameSlot("A"), "09", kDateSlot) +
                           Record("08 02 09", NameSlot("B"), "09", kDateSlot) +
                           Record("08 02 05", NameSlot("C"), "09", kDateSlot)));
  EXPECT_EQ(cards->LastAutoInc(), 9);
  EXPECT_EQ(AddCard("D"), 10);
}

// The counter is not in the file: the ID of a deleted card that was the
// highest is handed out again after a reload.
TEST_F(CardFileTest, TheIdOfADeletedHighestCardReturnsAfterAReload) {
  AddCard("A");
  AddCard("B");
  AddCard("C");
  cards->Last();
  cards->Delete();
  EXPECT_EQ(AddCard("D"), 4);
  cards->Last();
  cards->Delete();
  Load(Save());
  EXPECT_EQ(cards->LastAutoInc(), 2);
  EXPECT_EQ(AddCard("E"), 3);
}

TEST_F(CardFileTest, AFileCutShortIsAStreamReadError) {
  const std::string file = Hex(kOneCardFile);
  constexpr size_t kFirstColumn = 8;
  constexpr size_t kSecondColumn = 41;
  for (size_t cut = 0; cut < file.size(); ++cut) {
    // A cut inside the first column description leaves no column to reopen the table with.
    const bool in_first_column = cut > kFirstColumn && cut < kSecondColumn;
    EXPECT_EQ(LoadFailure(file.substr(0, cut)),
              in_first_column ? "There must be at least one field" : "Stream read error")
        << "cut at " << cut;
  }
}

TEST_F(CardFileTest, WrongBytesCarryTheReadersMessages) {
  struct Case {
    Variant change;
    const char* message;
  };
  const Case cases[] = {
      {{0, 4, "tpf0"}, "Invalid stream format"},
      {{7, 1, Hex("06")}, "Invalid property value"},                 // a text where the list begins
      {{47, 1, Hex("00")}, "Invalid property value"},                // a list end where a text is
      {{182, 2, Hex("02 04")}, "Invalid property value"},            // status 4 means nothing
      {{185, 1, Hex("13")}, "Invalid property value"},               // a 64-bit ID
      {{214, 11, Hex("04 FF FF FF 7F")}, "Invalid property value"},  // a date past year 9999
      {{49, 1, "s"}, "Unknown field type (string)"},
      {{47, 8, Hex("06 07") + "Variant"}, "Unknown field type (Variant)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadFailure(OneCardFileWith(c.change)), c.message) << "at " << c.change.offset;
  }
}

TEST_F(CardFileTest, ColumnsTheTableCannotHoldFailTheLoad) {
  struct Case {
    Variant change;
    const char* message;
    size_t columns_opened;
  };
  const Case cases[] = {
      {{41, 6, Hex("06 02 49 44")}, "zebCards: Duplicate field name 'ID'", 1},
      {{41, 6, Hex("06 02 69 64")}, "zebCards: Duplicate field name 'id'", 1},
      {{41, 6, Hex("06 00")}, "zebCards: Field name missing", 1},
      {{55, 2, Hex("03 01 20")}, "zebCards: Invalid field size 8193 for field 'NAME'", 1},
      {{55, 2, Hex("02 FF")}, "zebCards: Invalid field size -1 for field 'NAME'", 1},
      {{135, 2, Hex("02 08")}, "zebCards: Invalid field size 8 for field 'DATE_CREATED'", 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LoadFailure(OneCardFileWith(c.change)), c.message);
    EXPECT_TRUE(cards->Active());
    EXPECT_EQ(cards->Fields().size(), c.columns_opened);
  }
}

TEST_F(CardFileTest, AFailureInTheRecordListKeepsTheRecordsReadBeforeIt) {
  AddCard("Ann");
  AddCard("Bob");
  AddCard("Cyd");
  const std::string file = Save();
  const size_t cyd = file.find("Cyd");
  EXPECT_EQ(LoadFailure(file.substr(0, cyd + 1)), "Stream read error");
  EXPECT_TRUE(cards->Active());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
  cards->First();
  EXPECT_EQ(Field(kCardName).AsString(), "Ann");
  EXPECT_EQ(cards->LastAutoInc(), 3) << "Cyd's ID was read before the cut";
  EXPECT_FALSE(cards->ControlsDisabled());
  EXPECT_EQ(AddCard("Dan"), 4);
}

TEST_F(CardFileTest, AFailureInTheFirstColumnLeavesTheTableClosed) {
  AddCard("Ann");
  const std::string file = Save();
  EXPECT_EQ(LoadFailure(file.substr(0, 12)), "There must be at least one field");
  EXPECT_FALSE(cards->Active());
  EXPECT_TRUE(cards->FieldDefs().empty());
}

TEST_F(CardFileTest, AFailureBeforeTheColumnsLeavesTheTableAsItWas) {
  AddCard("Ann");
  AddCard("Bob");
  for (const std::string& file : {std::string("TPF1"), Hex("54 50 46 30 06")}) {
    MemoryStream stream(file);
    EXPECT_ANY_THROW(LoadFromStreamWithFormat(*cards, stream, &format));
    EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
  }
}

TEST_F(CardFileTest, AnEmptyColumnListGivesNoColumnToLoad) {
  const std::string file = Hex("54 50 46 30 03 FB 00 · 01 00 · 01 00 · 01 02 00 00 · 01 00");
  EXPECT_EQ(LoadFailure(file), "Couldnt determine field count for load.");
  EXPECT_FALSE(cards->Active());
}

TEST_F(CardFileTest, WithoutLoadDefTheRecordsJoinTheTableAsItIs) {
  AddCard("Ann");
  format.sfDef.Exclude(sfLoadDef);
  MemoryStream stream(Hex(kOneCardFile));
  LoadFromStreamWithFormat(*cards, stream, &format);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Groceries"}));
}

// The names of the records a streamed read hands over.
class NamesTaken : public RecordSink {
 public:
  void Begin(TzebCustomMemTable& /*table*/) override {}
  void Take(TzebCustomMemTable& table, TzebRow& /*row*/) override {
    names.push_back(table.FieldByName(kCardName).AsString());
  }
  std::vector<std::string> names;
};

TEST_F(CardFileTest, AStreamedReadHandsTheRecordsOverAndKeepsNone) {
  AddCard("Ann");
  AddCard("Bob", "a body long enough to live in a block of its own");
  AddCard("Cyd");
  MemoryStream stream(Save());
  cards->Close();
  NamesTaken taken;
  format.StreamTable(*cards, stream, taken);
  EXPECT_EQ(taken.names, (std::vector<std::string>{"Ann", "Bob", "Cyd"}));
  EXPECT_TRUE(cards->Active());
  EXPECT_TRUE(cards->Common().Rows().empty());
}

}  // namespace
}  // namespace notavo
