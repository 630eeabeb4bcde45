/*
 * Tests how opening a table lays out its rows and what it refuses, along with key field list
 * parsing, locale id parts, and TDateTime conversion to a native millisecond count and to calendar
 * parts. Open reads FieldDefs and the performance setting and fixes each field's flags and offset
 * in Common(). Values set afterwards are found in the row's slots, and through SlotBlock in their
 * blocks.
 */
#include <gtest/gtest.h>

#include <array>
#include <iomanip>
#include <optional>

#include "card_shaped_table.h"
#include "table/date_time.h"
#include "table/errors.h"
#include "table/field_list.h"
#include "table/var_block.h"

namespace notavo {
namespace {

using testing::kCardDateCreated;
using testing::OpenCardShapedTable;
using testing::RowOrderTable;

// Long texts live in blocks in every performance, holding only their bytes;
// other long values only outside the fast one.
TEST(RowLayout, LongStringsGoToBlocksOfTheirLength) {
  for (TzebPerformance performance : {TzebPerformance::mtpfFast, TzebPerformance::mtpfBalanced}) {
    RowOrderTable table("t");
    table.FieldDefs().emplace_back("LONG", FieldType::ftString, 50);
    table.FieldDefs().emplace_back("SHORT", FieldType::ftString, 12);
    table.FieldDefs().emplace_back("BYTES", FieldType::ftBytes, 20);
    table.SetPerformance(performance);
    table.Open();
    // Field numbers start at 1; the 50-character string is variable length, the 12-character one
    // is not.
    EXPECT_EQ(table.Common().FieldFlags(1), kFieldVariableLength);
    EXPECT_EQ(table.Common().FieldFlags(2), 0);
    EXPECT_EQ(table.Common().FieldOffset(2), 0);
    // Bytes stay inline under mtpfFast and are variable length otherwise.
    EXPECT_EQ(table.Common().FieldFlags(3),
              performance == TzebPerformance::mtpfFast ? 0 : kFieldVariableLength);
    table.Append();
    table.FieldByName("LONG").SetAsString("a long value kept in a block 😀");
    table.Post();
    const TzebRow* row = table.Common().Rows().front();
    const uint8_t* block = SlotBlock(row->DataArea() + table.Common().FieldOffset(1));
    // The value is 29 ASCII bytes plus 4 for the emoji, 33, and the zero makes 34, not the
    // declared 50.
    EXPECT_EQ(BlockLength(block), 34u) << "the bytes and their terminating zero only";
    EXPECT_EQ(table.FieldByName("LONG").AsString(), "a long value kept in a block 😀");
  }
}

TEST(RowLayout, UnderSmallPerformanceLongStringsAreCompressed) {
  RowOrderTable table("t");
  table.FieldDefs().emplace_back("LONG", FieldType::ftString, 200);
  table.SetPerformance(TzebPerformance::mtpfSmall);
  table.Open();
  // mtpfSmall adds kFieldCompressed to the variable-length flag.
  EXPECT_EQ(table.Common().FieldFlags(1), kFieldVariableLength | kFieldCompressed);
  table.Append();
  table.FieldByName("LONG").SetAsString("short");
  table.Post();
  const TzebRow* row = table.Common().Rows().front();
  const uint8_t* block = SlotBlock(row->DataArea() + table.Common().FieldOffset(1));
  // "short" is 5 characters plus the zero, whatever the declared 200.
  EXPECT_EQ(BlockLength(block), 6u) << "the characters and their terminating zero only";
  EXPECT_EQ(table.FieldByName("LONG").AsString(), "short");
}

TEST(RowLayout, RefusedTypesAndEmptyTablesFailToOpen) {
  RowOrderTable variant("t");
  variant.FieldDefs().emplace_back("V", FieldType::ftVariant);
  try {
    variant.Open();
    FAIL();
  } catch (const EMemTableError& error) {
    EXPECT_STREQ(error.what(), "Fielddef V (V) Datatype 32 not supported.");
  }
  // A failed Open leaves the table inactive.
  EXPECT_FALSE(variant.Active());
  RowOrderTable empty("t");
  try {
    empty.Open();
    FAIL();
  } catch (const EMemTableError& error) {
    // A table with no fields at all is refused too.
    EXPECT_STREQ(error.what(), "There must be at least one field");
  }
}

TEST(RowLayout, SettingsThatShapeTheStorageWaitForAClosedTable) {
  auto cards = OpenCardShapedTable<RowOrderTable>();
  // On an open table an attach count of 1 is accepted while 2 is refused, and 0 is out of range.
  EXPECT_NO_THROW(cards->SetAttachMaxCount(1));
  EXPECT_THROW(cards->SetAttachMaxCount(2), EMemTableError);
  EXPECT_THROW(cards->SetAttachMaxCount(0), ERangeError);
  EXPECT_THROW(cards->SetStandalone(true), EMemTableError);
}

TEST(RowLayout, LocaleIdSplitsIntoItsParts) {
  RowOrderTable table;
  table.SetLocaleID(0x00030409);
  // 0x00030409 splits into language 9 and sublanguage 1 from the low 16 bits and sort 3 above
  // them.
  EXPECT_EQ(table.LanguageID(), 9);
  EXPECT_EQ(table.SubLanguageID(), 1);
  EXPECT_EQ(table.SortID(), 3);
  table.SetSortID(0);
  // Clearing the sort part leaves only the low 16 bits.
  EXPECT_EQ(table.LocaleID(), 0x0409);
}

TEST(KeyFieldList, ParsesNamesAndOptionLetters) {
  auto cards = OpenCardShapedTable<RowOrderTable>();
  TzebFieldList list;
  // Names are trimmed and matched in any case, and the letters after ':' set options, 'c' case
  // insensitive and 'd' descending. A trailing ';' adds no entry.
  ParseKeyFieldList(list, *cards, cards->Common(), " name:cd ; ID;");
  ASSERT_EQ(list.Count(), 2);
  EXPECT_EQ(list[0].Field->FieldName(), "NAME");
  EXPECT_EQ(list[0].Options, mtifoCaseInsensitive | mtifoDescending);
  // Each entry carries its field's row offset, taken from Common().
  EXPECT_EQ(list[0].Offset, cards->Common().FieldOffset(2));
  EXPECT_EQ(list[1].FieldNumber, 1);
  EXPECT_EQ(list[1].Options, 0);
}

TEST(KeyFieldList, RefusesMemosAndUnknownNames) {
  auto cards = OpenCardShapedTable<RowOrderTable>();
  TzebFieldList list;
  // The memo TEXT cannot be a key, and an empty name between two ';' is looked up as ''.
  const std::pair<const char*, const char*> cases[] = {
      {"TEXT", "Can't index on field TEXT"},
      {"NOPE", "zebCards: Field 'NOPE' not found"},
      {"ID;;NAME", "zebCards: Field '' not found"},
  };
  for (const auto& [text, message] : cases) {
    try {
      ParseKeyFieldList(list, *cards, cards->Common(), text);
      ADD_FAILURE() << text;
    } catch (const EDatabaseError& error) {
      EXPECT_STREQ(error.what(), message);
    }
  }
}

TEST(DateTimeNative, RoundsToTheMillisecond) {
  const struct {
    TDateTime value;
    double native;
  } cases[] = {
      {0.5, 693594.0 * 86400000 + 43200000},       {0.0, 693594.0 * 86400000},
      {1.0 / 86400000 * 0.4, 693594.0 * 86400000}, {1.0 / 86400000 * 0.6, 693594.0 * 86400000 + 1},
      {-1.25, 693593.0 * 86400000 + 21600000},
  };
  // 0.0 maps to 693594 days of 86,400,000 ms and 0.5 adds 43,200,000. 0.4 ms rounds down and 0.6
  // ms up to 1. -1.25 is day -1 with 0.25 counted forward, so 693593 days plus 21,600,000 ms.
  for (const auto& c : cases) {
    EXPECT_EQ(DateTimeToNative(c.value), c.native) << c.value;
  }
  EXPECT_DOUBLE_EQ(NativeToDateTime(DateTimeToNative(0.5)), 0.5);
  EXPECT_DOUBLE_EQ(NativeToDateTime(DateTimeToNative(-1.25)), -1.25);
  const std::optional<CivilDateTime> parts =
      DecodeDateTime(EncodeDateTime({2026, 12, 12, 10, 30, 15, 250}));
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->year, 2026);
  EXPECT_EQ(parts->day, 12);
  EXPECT_EQ(parts->millisecond, 250);
  // One day past kLastValidDay does not decode.
  EXPECT_FALSE(DecodeDateTime(kLastValidDay + 1));
  // Noon of the day that encodes to 0 gives 0.5.
  EXPECT_DOUBLE_EQ(EncodeDateTime({1899, 12, 30, 12, 0, 0, 0}), 0.5);
}

// Before 1899-12-30 the fraction still counts forward within its day, so the
// first valid day's afternoon lies below kFirstValidDay.
TEST(DateTimeNative, DecodesTheFirstAndLastValidDaysWholly) {
  // kFirstValidDay - 0.5 is the first day at noon and - 0.75 is 18:00, a whole day below is out of
  // range, and a value just under kLastValidDay + 1 rounds past the last day.
  const struct {
    TDateTime value;
    std::optional<std::array<int, 7>> parts;
  } cases[] = {
      {kFirstValidDay, std::array{1, 1, 1, 0, 0, 0, 0}},
      {kFirstValidDay - 0.5, std::array{1, 1, 1, 12, 0, 0, 0}},
      {kFirstValidDay - 0.75, std::array{1, 1, 1, 18, 0, 0, 0}},
      {kFirstValidDay - 1, std::nullopt},
      {kFirstValidDay - 1.5, std::nullopt},
      {-1.25, std::array{1899, 12, 29, 6, 0, 0, 0}},
      {kLastValidDay + 86'399'999.0 / kMillisecondsPerDay,
       std::array{9999, 12, 31, 23, 59, 59, 999}},
      {kLastValidDay + 1 - 1e-10, std::nullopt},  // rounds into year 10000
  };
  for (const auto& c : cases) {
    const std::optional<CivilDateTime> decoded = DecodeDateTime(c.value);
    std::optional<std::array<int, 7>> parts;
    if (decoded) {
      parts = {decoded->year,   decoded->month,  decoded->day,        decoded->hour,
               decoded->minute, decoded->second, decoded->millisecond};
    }
    // 17 digits tell the near-boundary doubles apart in a failure message.
    EXPECT_EQ(parts, c.parts) << std::setprecision(17) << c.value;
  }
}

TEST(FieldValues, DateCreatedReadsBackAtTheMillisecond) {
  auto cards = OpenCardShapedTable<RowOrderTable>();
  cards->Append();
  const TDateTime moment = 46000.123456789;
  cards->FieldByName(kCardDateCreated).SetAsDateTime(moment);
  // Stored to the millisecond, the value reads back within half a millisecond and converts to the
  // same native count.
  EXPECT_NEAR(cards->FieldByName(kCardDateCreated).AsDateTime(), moment, 0.5 / 86400000);
  EXPECT_EQ(DateTimeToNative(cards->FieldByName(kCardDateCreated).AsDateTime()),
            DateTimeToNative(moment));
  cards->Cancel();
}

}  // namespace
}  // namespace notavo
