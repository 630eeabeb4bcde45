/*
 * Exercises the card-shaped memory table through the framework's public calls. It covers the
 * fields and row layout, how auto-increment IDs are proposed and kept, the required-field and size
 * rules applied to posted values, and where the cursor lands after append, insert, edit, cancel
 * and delete. Each test starts from the open, empty table that CardTableTest sets up. AddCard
 * appends a card, sets its name and creation date, posts it and returns the new ID, and the tests
 * then inspect the table's state or its stored rows directly.
 */
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

TEST_F(CardTableTest, OpensWithFourFieldsInOrderAndNoRows) {
  ASSERT_TRUE(cards->Active());
  ASSERT_EQ(cards->Fields().size(), 4u);
  const char* names[] = {kCardId, kCardName, kCardText, kCardDateCreated};
  const FieldType types[] = {FieldType::ftAutoInc, FieldType::ftString, FieldType::ftMemo,
                             FieldType::ftDateTime};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(cards->Fields()[i]->FieldName(), names[i]);
    EXPECT_EQ(cards->Fields()[i]->DataType(), types[i]);
    // Field numbers are 1-based, in the order the definitions were added.
    EXPECT_EQ(cards->Fields()[i]->FieldNo(), i + 1);
  }
  EXPECT_TRUE(Field(kCardId).Required());
  EXPECT_TRUE(Field(kCardName).Required());
  EXPECT_FALSE(Field(kCardText).Required());
  EXPECT_TRUE(Field(kCardDateCreated).Required());
  EXPECT_EQ(cards->RecordCount(), 0);
  EXPECT_EQ(cards->RecNo(), -1);
  EXPECT_EQ(TzebCustomMemTable::Version(), "5.52");
}

TEST_F(CardTableTest, RowLayoutKeepsTheSectionsInOrder) {
  const TzebCommon& common = cards->Common();
  EXPECT_EQ(common.FieldOffset(1), 0);  // ID: indicator + 4 bytes
  EXPECT_EQ(common.FieldOffset(4), 5);  // DATE_CREATED: indicator + 8 bytes
  // DATE_CREATED starts at 5 and takes an indicator plus 8 bytes, so the fixed part ends at 14.
  // There are no calculated fields, so the bookmark area starts at that same offset.
  EXPECT_EQ(common.CalcAreaStart(), 14u);
  EXPECT_EQ(common.BookmarkAreaStart(), 14u);
  EXPECT_EQ(common.VarAreaStart(), 14u + kBookmarkEntrySize);
  // NAME (50 characters, up to 200 bytes of UTF-8) and TEXT in blocks.
  EXPECT_EQ(common.FieldOffset(2), static_cast<int32_t>(common.VarAreaStart()));
  EXPECT_EQ(common.FieldOffset(3), static_cast<int32_t>(common.VarAreaStart() + kVarSlotSize));
  EXPECT_EQ(common.FieldFlags(2), kFieldVariableLength);
  EXPECT_EQ(common.FieldFlags(3), kFieldVariableLength);
  // The data area ends right after the two variable-length slots, one for NAME and one for TEXT.
  EXPECT_EQ(common.DataSize(), common.VarAreaStart() + 2 * kVarSlotSize);
}

TEST_F(CardTableTest, NewRecordHasEveryFieldNullButTheProposedId) {
  cards->SetAutoIncMinValue(1);
  cards->Append();
  EXPECT_EQ(Field(kCardId).AsInteger(), 1);
  EXPECT_TRUE(Field(kCardName).IsNull());
  EXPECT_TRUE(Field(kCardText).IsNull());
  EXPECT_EQ(Field(kCardText).AsString(), "");
  EXPECT_TRUE(Field(kCardDateCreated).IsNull());
  EXPECT_FALSE(cards->Modified());
}

// Append proposes the last posted ID plus one. A cancel does not consume it, because LastAutoInc
// only moves on a successful post.
TEST_F(CardTableTest, IdsAreProposedAtAppendAndKeptAtPost) {
  EXPECT_EQ(AddCard("Anna"), 1);
  cards->Append();
  EXPECT_EQ(Field(kCardId).AsInteger(), 2);
  cards->Cancel();
  EXPECT_EQ(cards->LastAutoInc(), 1);
  cards->Append();
  EXPECT_EQ(Field(kCardId).AsInteger(), 2) << "a cancelled append gives its ID back";
  cards->Cancel();
}

// The counter follows the highest ID ever posted, not the highest one still present, so deleting
// card 2 still leaves the next card with 3.
TEST_F(CardTableTest, DeletingTheHighestIdDoesNotReuseIt) {
  AddCard("Anna");
  AddCard("Bert");
  cards->Last();
  cards->Delete();
  EXPECT_EQ(AddCard("Carl"), 3);
  EXPECT_EQ(cards->LastAutoInc(), 3);
}

// The required check on post names the first empty required field. The failed post leaves the
// table in insert state with nothing stored, so the user can fill the field and post again.
TEST_F(CardTableTest, PostingWithoutDateCreatedNamesTheField) {
  cards->Append();
  Field(kCardName).SetAsString("Anna");
  try {
    cards->Post();
    FAIL() << "post should fail";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Field 'DATE_CREATED' must have a value");
  }
  EXPECT_EQ(cards->State(), TDataSetState::dsInsert);
  EXPECT_EQ(cards->Common().Rows().size(), 0u);
}

TEST_F(CardTableTest, AnEmptyNameIsAPresentValue) {
  AddCard("");
  EXPECT_EQ(cards->RecordCount(), 1);
  EXPECT_FALSE(Field(kCardName).IsNull());
  const TzebRow* row = cards->Common().Rows().front();
  // The empty name is stored with its indicator byte set to present, which is what sets it apart
  // from a null name.
  EXPECT_EQ(row->DataArea()[cards->Common().FieldOffset(2)], kValuePresent);
}

TEST_F(CardTableTest, NamesAreCutToTheFieldSizeAndAtAZeroByte) {
  const std::string fifty(50, 'n');
  AddCard(fifty);
  EXPECT_EQ(CurrentName(), fifty);
  AddCard(fifty + "xyz");
  EXPECT_EQ(CurrentName(), fifty);
  // The embedded zero byte ends the stored value, so only "ab" is kept.
  AddCard(std::string("ab\0cd", 5));
  EXPECT_EQ(CurrentName(), "ab");
}

TEST_F(CardTableTest, NamesCountCharactersAndAreNeverCutInsideOne) {
  std::string fifty_emoji;
  // Each emoji is 4 bytes in UTF-8, so 50 of them fill the 200 bytes a 50-character NAME may take,
  // and the size limit counts characters, not bytes.
  for (int i = 0; i < 50; ++i) fifty_emoji += "😀";
  AddCard(fifty_emoji);
  EXPECT_EQ(CurrentName(), fifty_emoji);
  AddCard(fifty_emoji + "😀");
  EXPECT_EQ(CurrentName(), fifty_emoji);
  AddCard(std::string(49, 'n') + "é😀");
  // 49 letters plus é make the 50 characters. The emoji that would be the 51st is dropped whole
  // rather than cut into a broken sequence.
  EXPECT_EQ(CurrentName(), std::string(49, 'n') + "é");
}

TEST_F(CardTableTest, RowStatusChangesOnlyWhenAFieldChanged) {
  AddCard("Anna");
  const TzebRow* row = cards->Common().Rows().front();
  cards->Edit();
  cards->Post();
  // An Edit followed by a Post with no field changed leaves the row unmodified.
  EXPECT_EQ(row->RowStatus, rsUnmodified);
  cards->Edit();
  Field(kCardName).SetAsString("Anne");
  cards->Post();
  EXPECT_EQ(row->RowStatus, rsModified);
  EXPECT_EQ(CurrentName(), "Anne");
}

TEST_F(CardTableTest, CursorLandsWhereTheFrameworkExpects) {
  AddCard("A");
  AddCard("B");
  AddCard("C");
  EXPECT_EQ(CurrentName(), "C") << "after posting an append the new card is current";
  cards->First();
  // Appending from the first card still adds the row at the end, so D is fourth.
  AddCard("D");
  EXPECT_EQ(CurrentName(), "D");
  EXPECT_EQ(cards->RecNo(), 4);
  cards->First();
  cards->Append();
  cards->Cancel();
  EXPECT_EQ(CurrentName(), "D") << "cancelling an append lands on the last card";
  cards->First();
  cards->Next();
  cards->Edit();
  Field(kCardName).SetAsString("B2");
  cards->Post();
  EXPECT_EQ(CurrentName(), "B2");
  // A posted edit leaves the row where it was, so the cursor stays on position 2.
  EXPECT_EQ(cards->RecNo(), 2);
}

TEST_F(CardTableTest, DeletingMovesToTheNextThenThePreviousCard) {
  AddCard("A");
  AddCard("B");
  AddCard("C");
  cards->First();
  cards->Next();
  // Deleting B moves to the following card, C. Deleting C, which has none after it, falls back to
  // A.
  cards->Delete();
  EXPECT_EQ(CurrentName(), "C");
  cards->Delete();
  EXPECT_EQ(CurrentName(), "A");
  cards->Delete();
  EXPECT_TRUE(cards->IsEmpty());
  EXPECT_EQ(cards->RecordCount(), 0);
  EXPECT_EQ(cards->State(), TDataSetState::dsBrowse);
  try {
    // Delete on an empty table is refused with a dataset error rather than doing nothing.
    cards->Delete();
    FAIL() << "delete on an empty table should fail";
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "zebCards: Cannot perform this operation on an empty dataset");
  }
}

TEST_F(CardTableTest, AFreedSlotIsReusedWithANewUniqueId) {
  AddCard("A");
  AddCard("B");
  cards->First();
  const TzebRow* first = cards->Common().Rows()[0];
  const int32_t freed_slot = first->SlotId;
  const int32_t old_unique = first->UniqueId;
  cards->Delete();
  AddCard("C");
  // The new row fills the slot freed by the delete, and gets a larger unique id (here 2) than the
  // row that used the slot before.
  const TzebRow* reused = cards->Common().Rows()[static_cast<size_t>(freed_slot)];
  ASSERT_NE(reused, nullptr);
  EXPECT_EQ(reused->SlotId, freed_slot);
  EXPECT_GT(reused->UniqueId, old_unique);
  EXPECT_EQ(reused->UniqueId, 2);
}

TEST_F(CardTableTest, ClosingDiscardsAPendingEditAndEveryRow) {
  AddCard("A");
  AddCard("B");
  const TBookmark bookmark = cards->GetBookmark();
  cards->Edit();
  Field(kCardName).SetAsString("changed");
  cards->Close();
  EXPECT_FALSE(cards->Active());
  EXPECT_TRUE(cards->Common().Rows().empty());
  cards->Open();
  EXPECT_EQ(cards->RecordCount(), 0);
  // A bookmark taken before Close does not match anything after reopening, even though the table
  // has the same shape.
  EXPECT_FALSE(cards->BookmarkValid(bookmark));
}

TEST_F(CardTableTest, InsertPutsTheRowBeforeTheCurrentOne) {
  AddCard("A");
  AddCard("B");
  AddCard("C");
  cards->First();
  cards->Next();
  cards->Next();
  cards->Insert();
  Field(kCardName).SetAsString("new");
  Field(kCardDateCreated).SetAsDateTime(1.0);
  cards->Post();
  EXPECT_EQ(CurrentName(), "new");
  // Insert places the new row before the current one, C at position 3, so the new row takes 3 and
  // C moves to 4.
  EXPECT_EQ(cards->RecNo(), 3);
  cards->Next();
  EXPECT_EQ(CurrentName(), "C");
  EXPECT_EQ(cards->RecNo(), 4);
}

TEST_F(CardTableTest, FieldWritesOutsideEditingAreRefused) {
  AddCard("A");
  try {
    Field(kCardName).SetAsString("x");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "zebCards: Dataset is not in edit mode.");
  }
  // With ReadOnly set, Edit itself is refused, not just the field writes.
  cards->ReadOnly = true;
  EXPECT_THROW(cards->Edit(), EDatabaseError);
}

TEST_F(CardTableTest, TheUniqueIdLimitRefusesThePostAndKeepsTheInsert) {
  AddCard("A");
  // The counter is set just below the top of the 32-bit range, so that B's post still fits and C's
  // does not.
  cards->Common().NextUniqueId = 2'147'483'598;
  AddCard("B");
  cards->Append();
  Field(kCardName).SetAsString("C");
  Field(kCardDateCreated).SetAsDateTime(1.0);
  Field(kCardText).SetAsString("body");
  try {
    cards->Post();
    FAIL();
  } catch (const EMemTableFatalError& error) {
    EXPECT_STREQ(error.what(), "Bookmark counter is out of range. Please close and reopen table.");
  }
  // The refused post keeps the insert and its field values intact, and no third row is stored.
  EXPECT_EQ(cards->State(), TDataSetState::dsInsert);
  EXPECT_EQ(Field(kCardText).AsString(), "body");
  EXPECT_EQ(cards->Common().Rows().size(), 2u);
  cards->Close();
  cards->Open();
  // Closing and reopening starts a fresh table whose counter accepts posts again.
  AddCard("D");
  EXPECT_EQ(cards->RecordCount(), 1);
}

}  // namespace
}  // namespace notavo::testing
