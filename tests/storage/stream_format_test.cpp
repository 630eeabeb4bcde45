// The stream format's options, phases and events, seen through the table
// operations that run them.
#include "storage/stream_format.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "card_file_fixture.h"
#include "limited_stream.h"
#include "text/stream_errors.h"

namespace notavo {
namespace {

using testing::kCardDateCreated;
using testing::kCardId;
using testing::kCardName;
using testing::kCardText;
using testing::OpenCardShapedTable;
using testing::CardFileTest;
using testing::Hex;
using testing::LimitedStream;

// Counts overlapping matches, because each search restarts one byte after the previous hit: "aaa"
// holds "aa" twice. No match gives 0.
size_t Occurrences(std::string_view text, std::string_view part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
    ++count;
  }
  return count;
}

// Pins the defaults the card-file tests rely on. Data, hidden columns, blobs, definitions, index
// definitions and the type header are on in both directions. Filtered, range, master-detail, field
// kind and index are on for saving only, and from-start for loading only. Calculated, lookup,
// deltas, don't-filter-deltas and append start empty.
TEST(StreamFormatTest, OptionsStartAsTheCardFileUsesThem) {
  TzebBinaryStreamFormat format;
  EXPECT_EQ(format.sfData, (TzebStreamFlagsData{sfSaveData, sfLoadData}));
  EXPECT_EQ(format.sfCalculated, TzebStreamFlagsCalculated{});
  EXPECT_EQ(format.sfLookup, TzebStreamFlagsLookup{});
  EXPECT_EQ(format.sfNonVisible, (TzebStreamFlagsNonVisible{sfSaveNonVisible, sfLoadNonVisible}));
  EXPECT_EQ(format.sfBlobs, (TzebStreamFlagsBlobs{sfSaveBlobs, sfLoadBlobs}));
  EXPECT_EQ(format.sfDef, (TzebStreamFlagsDef{sfSaveDef, sfLoadDef}));
  EXPECT_EQ(format.sfIndexDef, (TzebStreamFlagsIndexDef{sfSaveIndexDef, sfLoadIndexDef}));
  EXPECT_EQ(format.sfFiltered, TzebStreamFlagsFiltered{sfSaveFiltered});
  EXPECT_EQ(format.sfIgnoreRange, TzebStreamFlagsIgnoreRange{sfSaveIgnoreRange});
  EXPECT_EQ(format.sfIgnoreMasterDetail,
            TzebStreamFlagsIgnoreMasterDetail{sfSaveIgnoreMasterDetail});
  EXPECT_EQ(format.sfDeltas, TzebStreamFlagsDeltas{});
  EXPECT_EQ(format.sfDontFilterDeltas, TzebStreamFlagsDontFilterDeltas{});
  EXPECT_EQ(format.sfAppend, TzebStreamFlagsAppend{});
  EXPECT_EQ(format.sfFieldKind, TzebStreamFlagsFieldKind{sfSaveFieldKind});
  EXPECT_EQ(format.sfFromStart, TzebStreamFlagsFromStart{sfLoadFromStart});
  EXPECT_EQ(format.sfUsingIndex, TzebStreamFlagsUsingIndex{sfSaveUsingIndex});
  EXPECT_EQ(format.sfDataTypeHeader,
            (TzebStreamFlagsDataTypeHeader{sfSaveDataTypeHeader, sfLoadDataTypeHeader}));
  EXPECT_EQ(format.BufferSize(), 16384);
  EXPECT_EQ(format.Version(), "3.00");
  EXPECT_EQ(TzebCustomStreamFormat().Version(), "1.00");
}

// A request below 16384 leaves the buffer at 16384, while a larger request such as 65536 is taken
// as given.
TEST(StreamFormatTest, ABufferBelowTheDefaultGivesTheDefault) {
  TzebBinaryStreamFormat format;
  format.SetBufferSize(100);
  EXPECT_EQ(format.BufferSize(), 16384);
  format.SetBufferSize(65536);
  EXPECT_EQ(format.BufferSize(), 65536);
}

// The source differs from a fresh format in every option set, so each match below shows a copy
// rather than a shared default.
TEST(StreamFormatTest, AssignCopiesTheFifteenOptionSetsOnly) {
  TzebBinaryStreamFormat source;
  source.sfData = {};
  source.sfCalculated = {sfSaveCalculated};
  source.sfLookup = {sfLoadLookup};
  source.sfNonVisible = {};
  source.sfBlobs = {sfLoadBlobs};
  source.sfDef = {sfSaveDef};
  source.sfIndexDef = {};
  source.sfFiltered = {};
  source.sfIgnoreRange = {};
  source.sfIgnoreMasterDetail = {};
  source.sfDeltas = {sfSaveDeltas};
  source.sfDontFilterDeltas = {sfSaveDontFilterDeltas};
  source.sfAppend = {sfSaveInsert};
  source.sfFieldKind = {sfLoadFieldKind};
  source.sfFromStart = {};
  source.sfUsingIndex = {};
  source.sfDataTypeHeader = {};
  source.SetBufferSize(100000);
  source.OnBeforeSave = [](TzebCustomStreamFormat&) {};

  TzebBinaryStreamFormat target;
  target.Assign(source);
  EXPECT_EQ(target.sfData, source.sfData);
  EXPECT_EQ(target.sfCalculated, source.sfCalculated);
  EXPECT_EQ(target.sfLookup, source.sfLookup);
  EXPECT_EQ(target.sfNonVisible, source.sfNonVisible);
  EXPECT_EQ(target.sfBlobs, source.sfBlobs);
  EXPECT_EQ(target.sfDef, source.sfDef);
  EXPECT_EQ(target.sfIndexDef, source.sfIndexDef);
  EXPECT_EQ(target.sfFiltered, source.sfFiltered);
  EXPECT_EQ(target.sfIgnoreRange, source.sfIgnoreRange);
  EXPECT_EQ(target.sfIgnoreMasterDetail, source.sfIgnoreMasterDetail);
  EXPECT_EQ(target.sfDeltas, source.sfDeltas);
  EXPECT_EQ(target.sfDontFilterDeltas, source.sfDontFilterDeltas);
  EXPECT_EQ(target.sfAppend, source.sfAppend);
  EXPECT_EQ(target.sfFieldKind, source.sfFieldKind);
  EXPECT_EQ(target.sfFromStart, source.sfFromStart);
  // The index and type-header sets keep the target's own defaults though the source cleared them.
  // The buffer size of 100000 and the OnBeforeSave event are not carried over either.
  EXPECT_EQ(target.sfUsingIndex, TzebStreamFlagsUsingIndex{sfSaveUsingIndex});
  EXPECT_EQ(target.sfDataTypeHeader,
            (TzebStreamFlagsDataTypeHeader{sfSaveDataTypeHeader, sfLoadDataTypeHeader}));
  EXPECT_EQ(target.BufferSize(), 16384);
  EXPECT_FALSE(target.OnBeforeSave);
}

// A table with one column of each kind, a memo and a column that is not visible.
class ColumnChoiceTest : public ::testing::Test {
 protected:
  // Definitions are added before Open, and kinds and visibility are set afterwards on the opened
  // fields. The resulting order, DATA at 0 through MEMO at 6, is the index used by every expected
  // vector below.
  void SetUp() override {
    for (const char* name : {"DATA", "CALC", "LOOKUP", "INTERNAL", "AGGREGATE", "HIDDEN"}) {
      table.FieldDefs().emplace_back(name, FieldType::ftInteger);
    }
    table.FieldDefs().emplace_back("MEMO", FieldType::ftMemo);
    table.Open();
    table.FieldByName("CALC").SetKind(FieldKind::fkCalculated);
    table.FieldByName("LOOKUP").SetKind(FieldKind::fkLookup);
    table.FieldByName("INTERNAL").SetKind(FieldKind::fkInternalCalc);
    table.FieldByName("AGGREGATE").SetKind(FieldKind::fkAggregate);
    table.FieldByName("HIDDEN").SetVisible(false);
  }

  TzebMemTable table{"T"};
};

// Each expected vector has one entry per table column: the column's own index when it is saved, or
// -1 when it is left out. By default only calculated, lookup and aggregate columns are dropped;
// internal-calc stays in. Aggregate stays out even when calculated and lookup are enabled.
// Clearing sfSaveData drops every integer column, yet the memo is still saved, because blobs
// follow sfBlobs.
TEST_F(ColumnChoiceTest, SaveColumnsFollowKindBlobAndVisibilityOptions) {
  struct Case {
    const char* what;
    void (*configure)(TzebBinaryStreamFormat&);
    std::vector<int> columns;
  };
  const Case cases[] = {
      {"defaults", [](TzebBinaryStreamFormat&) {}, {0, -1, -1, 3, -1, 5, 6}},
      {"calculated and lookup",
       [](TzebBinaryStreamFormat& f) {
         f.sfCalculated = {sfSaveCalculated};
         f.sfLookup = {sfSaveLookup};
       },
       {0, 1, 2, 3, -1, 5, 6}},
      {"no data: the memo still takes part",
       [](TzebBinaryStreamFormat& f) { f.sfData = {sfLoadData}; },
       {-1, -1, -1, -1, -1, -1, 6}},
      {"no blobs",
       [](TzebBinaryStreamFormat& f) { f.sfBlobs = {sfLoadBlobs}; },
       {0, -1, -1, 3, -1, 5, -1}},
      {"no hidden columns",
       [](TzebBinaryStreamFormat& f) { f.sfNonVisible = {sfLoadNonVisible}; },
       {0, -1, -1, 3, -1, -1, 6}},
  };
  for (const Case& c : cases) {
    TzebBinaryStreamFormat format;
    c.configure(format);
    // PickSaveColumns has to run before SaveColumns is read. A fresh format per case keeps one
    // case's options from reaching the next.
    format.PickSaveColumns(table);
    EXPECT_EQ(format.SaveColumns(), c.columns) << c.what;
  }
}

// The load side follows the save side through the load flags, with one difference: without
// sfLoadData the memo is dropped as well.
TEST_F(ColumnChoiceTest, LoadColumnsFollowKindBlobAndVisibilityOptions) {
  struct Case {
    const char* what;
    void (*configure)(TzebBinaryStreamFormat&);
    std::vector<int> columns;
  };
  const Case cases[] = {
      {"defaults", [](TzebBinaryStreamFormat&) {}, {0, -1, -1, 3, -1, 5, 6}},
      {"calculated and lookup",
       [](TzebBinaryStreamFormat& f) {
         f.sfCalculated = {sfLoadCalculated};
         f.sfLookup = {sfLoadLookup};
       },
       {0, 1, 2, 3, -1, 5, 6}},
      {"no data",
       [](TzebBinaryStreamFormat& f) { f.sfData = {sfSaveData}; },
       {-1, -1, -1, -1, -1, -1, -1}},
      {"no blobs",
       [](TzebBinaryStreamFormat& f) { f.sfBlobs = {sfSaveBlobs}; },
       {0, -1, -1, 3, -1, 5, -1}},
      {"no hidden columns",
       [](TzebBinaryStreamFormat& f) { f.sfNonVisible = {sfSaveNonVisible}; },
       {0, -1, -1, 3, -1, -1, 6}},
  };
  for (const Case& c : cases) {
    TzebBinaryStreamFormat format;
    c.configure(format);
    format.PickLoadColumns(table);
    EXPECT_EQ(format.LoadColumns(), c.columns) << c.what;
  }
  // The base format maps nothing, so every one of the seven columns is -1 whatever its kind.
  TzebCustomStreamFormat base;
  base.PickLoadColumns(table);
  EXPECT_EQ(base.LoadColumns(), std::vector<int>(7, -1)) << "the base maps no column";
}

// All four entry points raise EMemTableError when handed a null format.
TEST_F(CardFileTest, EveryOperationWantsAFormat) {
  MemoryStream stream;
  const std::string no_format = "No format specified.";
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EMemTableError, SaveToStreamWithFormat(*cards, stream, nullptr)),
            no_format);
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EMemTableError, LoadFromStreamWithFormat(*cards, stream, nullptr)),
            no_format);
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EMemTableError, SaveToFileWithFormat(*cards, "/tmp/x", nullptr)),
            no_format);
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EMemTableError, LoadFromFileWithFormat(*cards, "/tmp/x", nullptr)),
            no_format);
  // With a real format but a closed table, the save fails with the dataset's own error, prefixed
  // by the table name.
  cards->Close();
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EDatabaseError, SaveToFileWithFormat(*cards, "/tmp/x", &format)),
            "zebCards: Cannot perform this operation on a closed dataset");
}

// The compress and decompress events are given a byte reversal. The stream therefore holds the
// layout backwards, and the load below only parses if decompress undoes the reversal first.
TEST_F(CardFileTest, EventsMarkTheRunAndConversionsWrapTheLayout) {
  AddCard("Groceries", "Milk, bread");
  std::vector<std::string> trace;
  auto reverse = [&](const char* name) {
    return [&trace, name](TzebCustomMemTable&, ByteStream& source, ByteStream& destination) {
      trace.push_back(name);
      // Takes everything from the source's current position to its end, so only the layout is
      // converted.
      std::string bytes(static_cast<size_t>(source.Size() - source.Position()), '\0');
      source.ReadBuffer(bytes.data(), bytes.size());
      std::reverse(bytes.begin(), bytes.end());
      destination.WriteBuffer(bytes.data(), bytes.size());
    };
  };
  auto mark = [&](const char* name) {
    return [&trace, name](TzebCustomStreamFormat& f) {
      trace.push_back(name);
      // Inside each event the format exposes two distinct streams: the one the caller passed and
      // the layout buffer the conversion reads from or writes to.
      EXPECT_NE(f.TargetStream(), f.LayoutStream()) << name;
    };
  };
  format.OnBeforeSave = mark("before save");
  format.OnAfterSave = mark("after save");
  format.OnBeforeLoad = mark("before load");
  format.OnAfterLoad = mark("after load");
  format.OnCompress = reverse("compress");
  format.OnDeCompress = reverse("decompress");

  MemoryStream stream;
  SaveToStreamWithFormat(*cards, stream, &format);
  std::string plain(stream.Bytes());
  std::reverse(plain.begin(), plain.end());
  // Turning the bytes back gives the one-card fixture, except for the record status: here it is 0,
  // where the fixture holds 1.
  EXPECT_EQ(plain, Hex(testing::kOneCardFile).replace(183, 1, Hex("00")));  // status 0

  Load(stream.Bytes());
  EXPECT_EQ(Field(kCardText).AsString(), "Milk, bread");
  // Both save events run before compress, and decompress runs before both load events, so the
  // events always see the unconverted layout.
  EXPECT_EQ(trace, (std::vector<std::string>{"before save", "after save", "compress", "decompress",
                                             "before load", "after load"}));
  // Both stream pointers are cleared once the run ends; they only mean something inside an event.
  EXPECT_EQ(format.TargetStream(), nullptr);
  EXPECT_EQ(format.LayoutStream(), nullptr);
}

// Only Bob and Dan pass the filter, yet the saved file holds four cards. After the save the filter
// is back on, controls are enabled, and the cursor sits on the first visible card rather than on
// Dan, where it was.
TEST_F(CardFileTest, SavingUnderAFilterWritesEveryCardAndPutsTheFilterBack) {
  for (const char* name : {"Ann", "Bob", "Cyd", "Dan"}) AddCard(name);
  cards->SetOnFilterRecord([this](TDataSet&, bool& accept) {
    const std::string name = Field(kCardName).AsString();
    accept = name == "Bob" || name == "Dan";
  });
  cards->SetFiltered(true);
  cards->Last();
  // Dan is made current so that the cursor's move after saving can be seen.
  ASSERT_EQ(Field(kCardName).AsString(), "Dan");

  const std::string bytes = Save();
  EXPECT_TRUE(cards->Filtered());
  EXPECT_EQ(Field(kCardName).AsString(), "Bob") << "the first visible card is current";
  EXPECT_EQ(cards->RecordCount(), 2);
  EXPECT_FALSE(cards->ControlsDisabled());

  TzebBinaryStreamFormat other_format;
  // The copy is closed before loading, and it is read with a separate format holding default
  // options.
  auto copy = OpenCardShapedTable<TzebMemTable>();
  copy->Close();
  MemoryStream stream(bytes);
  LoadFromStreamWithFormat(*copy, stream, &other_format);
  EXPECT_EQ(copy->RecordCount(), 4);

  cards->SetFiltered(false);
  cards->Last();
  Save();
  // With no filter the save leaves the cursor where it was.
  EXPECT_EQ(Field(kCardName).AsString(), "Dan") << "without a filter the cursor stays";
}

TEST_F(CardFileTest, ASaveThatCannotWriteRestoresTheTableAndReports) {
  // A filter that accepts everything is still a filter, so each failed save must put it back.
  for (const char* name : {"Ann", "Bob"}) AddCard(name, std::string(300, 'x'));
  cards->SetOnFilterRecord([](TDataSet&, bool& accept) { accept = true; });
  cards->SetFiltered(true);
  const std::string complete = Save();

  // The capacities cut the write before anything is written, part way through, and one byte short
  // of the end.
  for (size_t capacity : {size_t{0}, size_t{100}, complete.size() - 1}) {
    LimitedStream stream(capacity);
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EWriteError, SaveToStreamWithFormat(*cards, stream, &format)),
              "Stream write error");
    // The failure is reported as EWriteError, yet whatever fit stays in the stream as an exact
    // prefix of the complete layout.
    EXPECT_EQ(stream.Bytes(), complete.substr(0, capacity)) << "what was written stays";
    EXPECT_TRUE(cards->Filtered());
    EXPECT_FALSE(cards->ControlsDisabled());
  }
  // AddCard still succeeds after three failed saves and returns 3.
  EXPECT_EQ(AddCard("Cyd"), 3);
}

// An exception thrown from OnAfterSave reaches the caller unchanged. By then the buffered layout
// has been written out in full and controls are enabled again.
TEST_F(CardFileTest, AFailingEventEndsTheSaveAfterTheEndPhase) {
  AddCard("Ann");
  const std::string complete = Save();
  format.OnAfterSave = [](TzebCustomStreamFormat&) { throw Exception("no more"); };
  MemoryStream stream;
  EXPECT_EQ(NOTAVO_MESSAGE_OF(Exception, SaveToStreamWithFormat(*cards, stream, &format)),
            "no more");
  EXPECT_EQ(stream.Bytes(), complete) << "the buffered layout was written out";
  EXPECT_FALSE(cards->ControlsDisabled());
}

// With versioning on, deleting B keeps it as a deleted version of an inserted row.
TEST_F(CardFileTest, RecordChoiceFollowsStatusAndVersions) {
  cards->SetEnableVersioning(true);
  AddCard("A");
  AddCard("B");
  cards->Last();
  cards->Delete();  // B is kept as a deleted version of an inserted row
  format.sfUsingIndex = {};
  const std::string rest_of_b = Hex("08 02 02 08 06 01 42 09 08 05 00 A8 AA AA AA 9A C9 9C 0E 40");
  const std::string deleted_b = Hex("01 02 03") + rest_of_b;
  const std::string inserted_b = Hex("02 02") + rest_of_b;

  // By default a row that was both inserted and deleted is not written at all.
  std::string bytes = Save();
  EXPECT_EQ(Occurrences(bytes, Hex("06 01 42")), 0u) << "inserted and deleted: passed over";

  // With don't-filter-deltas, the deleted version is written once and the inserted version not at
  // all.
  format.sfDontFilterDeltas = {sfSaveDontFilterDeltas};
  bytes = Save();
  EXPECT_EQ(Occurrences(bytes, deleted_b), 1u);
  EXPECT_EQ(Occurrences(bytes, inserted_b), 0u);

  // Adding sfSaveDeltas writes the older inserted version right after the deleted one, which the
  // concatenated pattern matches.
  format.sfDeltas = {sfSaveDeltas};
  bytes = Save();
  EXPECT_EQ(Occurrences(bytes, deleted_b + inserted_b), 1u) << "the older version follows";

  // C is an unchanged row once versioning is off, and with only sfLoadData left it is not written.
  format.sfData = {sfLoadData};
  cards->SetEnableVersioning(false);
  AddCard("C");
  EXPECT_EQ(Occurrences(Save(), Hex("06 01 43")), 0u) << "status 0 needs sfSaveData";
}

TEST_F(CardFileTest, WithoutTheIndexRecordsComeInStorageOrder) {
  for (const char* name : {"Ann", "Bob", "Cyd"}) AddCard(name);
  cards->First();
  // Deleting Ann frees the first storage slot, which Dan then reuses. Storage order therefore puts
  // Dan before Bob and Cyd.
  cards->Delete();  // Dan takes Ann's slot
  AddCard("Dan");
  format.sfUsingIndex = {};
  Load(Save());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Dan", "Bob", "Cyd"}));
}

// With field kinds saved, the text column's kind name appears in the file; without them the column
// is written as Data.
TEST_F(CardFileTest, DescriptionsAndTypeHeaderAreOptional) {
  AddCard("Ann");
  cards->FieldByName(kCardText).SetKind(FieldKind::fkInternalCalc);
  EXPECT_NE(Save().find("InternalCalc"), std::string::npos);
  format.sfFieldKind = {};
  EXPECT_EQ(Save().find("InternalCalc"), std::string::npos) << "written as Data";

  format.sfDef = {sfLoadDef};
  // Skips the four signature bytes. Without sfSaveDef the column list is written empty, followed
  // by the next list, also empty.
  EXPECT_EQ(Save().substr(4, 7), Hex("03 FB 00 · 01 00 · 01 00"));

  format.sfDef = {sfSaveDef, sfLoadDef};
  // Without the type header its list is absent, and the file still loads back to the single card.
  format.sfDataTypeHeader = {};
  const std::string bytes = Save();
  EXPECT_EQ(bytes.find(Hex("01 02 04 02 0E")), std::string::npos);
  Load(bytes);
  EXPECT_EQ(Names(), std::vector<std::string>{"Ann"});
}

// A save with SaveLimit 2 writes only two records and clears SavedCompletely, and -1 lifts the
// limit again. On loading, a two-record file is complete, while LoadLimit 1 stops after the first
// of three records and clears LoadedCompletely.
TEST_F(CardFileTest, LimitsEndASaveOrALoadEarly) {
  for (const char* name : {"Ann", "Bob", "Cyd"}) AddCard(name);
  Save();
  EXPECT_TRUE(cards->SavedCompletely);
  cards->SaveLimit = 2;
  const std::string two = Save();
  EXPECT_FALSE(cards->SavedCompletely);
  cards->SaveLimit = -1;
  const std::string three = Save();

  Load(two);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Ann", "Bob"}));
  EXPECT_TRUE(cards->LoadedCompletely);
  cards->LoadLimit = 1;
  Load(three);
  EXPECT_EQ(Names(), std::vector<std::string>{"Ann"});
  EXPECT_FALSE(cards->LoadedCompletely);
}

TEST_F(CardFileTest, ReadingMayStartWhereTheStreamStands) {
  AddCard("Ann");
  // "leading bytes|" is 14 characters, so position 14 is the layout's first byte.
  MemoryStream stream("leading bytes|" + Save());
  stream.SetPosition(14);
  // Without sfLoadFromStart the load begins at the stream's current position instead of at 0.
  format.sfFromStart = {};
  cards->Close();
  LoadFromStreamWithFormat(*cards, stream, &format);
  EXPECT_EQ(Names(), std::vector<std::string>{"Ann"});
}

TEST_F(CardFileTest, SavingMayAppendOrInsert) {
  AddCard("Ann");
  const std::string layout = Save();
  MemoryStream stream("old content");
  // Append writes after all existing content, whatever the stream's position.
  format.sfAppend = {sfSaveAppend};
  SaveToStreamWithFormat(*cards, stream, &format);
  EXPECT_EQ(stream.Bytes(), "old content" + layout);

  // The dashes span exactly the layout's length, so an insert at position 10 overwrites them and
  // leaves "tail" untouched.
  MemoryStream overwritten("0123456789" + std::string(layout.size(), '-') + "tail");
  overwritten.SetPosition(10);
  format.sfAppend = {sfSaveInsert};
  SaveToStreamWithFormat(*cards, overwritten, &format);
  EXPECT_EQ(overwritten.Bytes(), "0123456789" + layout + "tail");
}

}  // namespace
}  // namespace notavo

namespace notavo::testing {
namespace {

TEST_F(CardFileTest, AColumnLeftOutIsSkippedAsTheFileTypesIt) {
  // A file whose third column is an integer, loaded into the card table's own
  // columns, where the third is the memo: with memos left out of the load,
  // the column is skipped as the integer the file's type header says it is.
  TzebMemTable other("zebCards");
  other.FieldDefs().emplace_back(kCardId, FieldType::ftAutoInc, 0, true);
  other.FieldDefs().emplace_back(kCardName, FieldType::ftString, 50, true);
  other.FieldDefs().emplace_back("COUNT", FieldType::ftInteger);
  other.FieldDefs().emplace_back(kCardDateCreated, FieldType::ftDateTime, 0, true);
  other.Open();
  for (const char* name : {"Anna", "Bert"}) {
    other.Append();
    other.FieldByName(kCardName).SetAsString(name);
    // 70000 needs the widest integer form, so skipping the column as any other type would misalign
    // the rest of the row.
    other.FieldByName("COUNT").SetAsInteger(70000);
    other.FieldByName(kCardDateCreated).SetAsDateTime(kGroceriesCreated);
    other.Post();
  }
  MemoryStream stream;
  TzebBinaryStreamFormat writer;
  SaveToStreamWithFormat(other, stream, &writer);

  // Dropping sfLoadDef keeps the card table's own columns, and dropping sfLoadBlobs leaves its
  // memo out of the load.
  format.sfDef = {sfSaveDef};
  format.sfBlobs = {sfSaveBlobs};
  Load(stream.Bytes());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Bert"}));
  EXPECT_TRUE(Field(kCardText).IsNull());
}

TEST_F(CardFileTest, LoadingStopsWhereTheIdentifiersRunOut) {
  for (const char* name : {"Anna", "Bert", "Carl"}) AddCard(name);
  const std::string bytes = Save();
  // The counter is set just before the load, high enough that it runs out part way through the
  // three rows.
  format.OnBeforeLoad = [this](TzebCustomStreamFormat&) {
    cards->Common().NextUniqueId = 2'147'483'597;
  };
  EXPECT_EQ(LoadFailure(bytes), "Bookmark counter is out of range. Please close and reopen table.");
  // Rows added before the counter ran out are kept: two of the three.
  EXPECT_EQ(cards->Common().Rows().size(), 2u);
}

TEST_F(CardFileTest, IndexDefinitionsTravelWithTheFile) {
  AddCard("Carl");
  AddCard("Anna");
  // A unique, case-insensitive index, so the later "ANNA" clashes with the loaded "Anna".
  cards->IndexDefs().Add("BY_NAME", "NAME", ixUnique | ixCaseInsensitive);
  const std::string bytes = Save();
  // name, fields, display name, then descending, case-insensitive, not maintained, unique
  EXPECT_NE(
      bytes.find(Hex("01 06 07 42 59 5F 4E 41 4D 45 06 04 4E 41 4D 45 06 07 42 59 5F 4E 41 4D 45"
                     " 08 09 08 09 00")),
      std::string::npos);

  // Clearing the definitions before loading shows that the one found afterwards came from the
  // file.
  cards->IndexDefs().Clear();
  Load(bytes);
  ASSERT_EQ(cards->IndexDefs().Items().size(), 1u);
  EXPECT_EQ(cards->IndexDefs().Items()[0].Options, ixUnique | ixCaseInsensitive);
  cards->SetIndexName("BY_NAME");
  EXPECT_EQ(Names(), (std::vector<std::string>{"Anna", "Carl"}));
  cards->Append();
  Field(kCardName).SetAsString("ANNA");
  Field(kCardDateCreated).SetAsDateTime(kGroceriesCreated);
  EXPECT_THROW(cards->Post(), EMemTableDupKey);
  cards->Cancel();

  // With sfLoadIndexDef removed, the definitions are still read past in the file but not applied.
  format.sfIndexDef.Exclude(sfLoadIndexDef);
  cards->IndexDefs().Clear();
  Load(bytes);
  EXPECT_TRUE(cards->IndexDefs().Items().empty()) << "read and set aside without the option";
}

}  // namespace
}  // namespace notavo::testing
