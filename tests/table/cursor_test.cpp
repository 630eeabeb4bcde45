/*
 * Tests cursor movement over three cards A, B and C appended in order: stepping, record numbers
 * and counts, and how an OnFilterRecord handler or VisibleStatuses hide rows from stepping,
 * counting and deleting. It also covers how the Find calls use the handler, and how bookmarks
 * behave across edits, deletes, slot reuse and closing. HideB installs a filter that keeps only A
 * and C, and many tests start from it.
 */
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

class CursorTest : public CardTableTest {
 protected:
  void SetUp() override {
    CardTableTest::SetUp();
    for (const char* name : {"A", "B", "C"}) AddCard(name);
  }

  // Hides B, as a filter that lets only A and C through.
  void HideB() {
    // The handler reads CurrentName, so it depends on the table making each candidate row current
    // while it asks.
    cards->SetOnFilterRecord([this](TDataSet&, bool& accept) { accept = CurrentName() != "B"; });
    cards->SetFiltered(true);
  }
};

TEST_F(CursorTest, StepsCountsAndNumbersRows) {
  EXPECT_EQ(cards->RecordCount(), 3);
  cards->First();
  EXPECT_TRUE(cards->Bof());
  EXPECT_EQ(cards->RecNo(), 1);
  cards->Next();
  cards->Next();
  EXPECT_EQ(CurrentName(), "C");
  cards->Next();
  EXPECT_TRUE(cards->Eof());
  EXPECT_EQ(CurrentName(), "C");
  cards->SetRecNo(2);
  EXPECT_EQ(CurrentName(), "B");
  // Record numbers outside 1..3 are ignored, and the cursor stays on row 2.
  for (int ignored : {0, 4, -1}) {
    cards->SetRecNo(ignored);
    EXPECT_EQ(cards->RecNo(), 2);
  }
}

TEST_F(CursorTest, AFilterHidesRowsFromSteppingAndCounting) {
  HideB();
  EXPECT_EQ(CurrentName(), "A");
  EXPECT_EQ(cards->RecordCount(), 2);
  cards->Next();
  EXPECT_EQ(CurrentName(), "C");
  EXPECT_EQ(cards->RecNo(), 3) << "record numbers count hidden rows too";
  cards->Prior();
  EXPECT_EQ(CurrentName(), "A");
  cards->SetFiltered(false);
  EXPECT_EQ(cards->RecordCount(), 3);
}

TEST_F(CursorTest, VisibleStatusesShowOnlyRowsOfThoseStatuses) {
  cards->First();
  cards->Next();
  cards->Edit();
  Field(kCardText).SetAsString("changed");
  cards->Post();
  // Only B was edited, so only B is rsModified. UpdateNeedsFiltering has to follow each change of
  // VisibleStatuses before the count reflects it.
  cards->VisibleStatuses = StatusBit(rsModified);
  cards->UpdateNeedsFiltering();
  cards->First();
  EXPECT_EQ(CurrentName(), "B");
  EXPECT_EQ(cards->RecordCount(), 1);
  cards->VisibleStatuses = StatusBit(rsUnmodified);
  cards->UpdateNeedsFiltering();
  EXPECT_EQ(cards->RecordCount(), 2);
}

TEST_F(CursorTest, DeletingUnderAFilterLandsOnAVisibleRow) {
  HideB();
  // The cursor starts on A, the first visible card. With B hidden, deleting A lands on C, and
  // deleting C leaves no visible row while B still exists.
  cards->Delete();
  EXPECT_EQ(CurrentName(), "C");
  cards->Delete();
  EXPECT_TRUE(cards->IsEmpty());
  EXPECT_EQ(cards->RecordCount(), 0);
  cards->SetFiltered(false);
  EXPECT_EQ(CurrentName(), "B");
}

TEST_F(CursorTest, CountingUnderAFilterKeepsTheCursor) {
  HideB();
  cards->Last();
  EXPECT_EQ(cards->RecordCount(), 2);
  EXPECT_EQ(CurrentName(), "C");
  // Counting under a filter steps through the rows, yet afterwards the cursor is back on C, row
  // index 2.
  EXPECT_EQ(cards->RowCursor(), 2);
}

TEST_F(CursorTest, FindingUsesTheFilterEvenWhileItIsOff) {
  // The handler is installed but Filtered stays off, so counting sees all three rows while the
  // Find calls still apply the handler.
  cards->SetOnFilterRecord([this](TDataSet&, bool& accept) { accept = CurrentName() == "B"; });
  EXPECT_EQ(cards->RecordCount(), 3);
  EXPECT_TRUE(cards->FindFirst());
  EXPECT_EQ(CurrentName(), "B");
  EXPECT_FALSE(cards->FindNext());
  EXPECT_TRUE(cards->FindLast());
  EXPECT_EQ(CurrentName(), "B");
}

TEST_F(CursorTest, BookmarksSurviveOtherChangesAndDieOnClose) {
  cards->First();
  cards->Next();
  const TBookmark b = cards->GetBookmark();
  cards->Last();
  const TBookmark c = cards->GetBookmark();
  cards->First();
  cards->Edit();
  Field(kCardName).SetAsString("A2");
  cards->Post();
  cards->Delete();
  AddCard("D");
  ASSERT_TRUE(cards->BookmarkValid(b));
  // B lies before C, so comparing them gives -1, and the edit, delete and append in between do not
  // change that.
  EXPECT_EQ(cards->CompareBookmarks(b, c), -1);
  EXPECT_EQ(cards->CompareBookmarks(c, b), 1);
  EXPECT_EQ(cards->CompareBookmarks(b, b), 0);
  cards->GotoBookmark(b);
  EXPECT_EQ(CurrentName(), "B");
  cards->Close();
  cards->Open();
  EXPECT_FALSE(cards->BookmarkValid(b));
  // After reopening, both bookmarks are invalid, and comparing them gives 0.
  EXPECT_EQ(cards->CompareBookmarks(b, c), 0);
}

TEST_F(CursorTest, ABookmarkOfADeletedRowIsInvalidEvenWhenItsMemoryIsReused) {
  cards->First();
  const TBookmark a = cards->GetBookmark();
  cards->Delete();
  AddCard("E");
  // E reuses the memory of the deleted A, yet A's bookmark stays invalid.
  EXPECT_FALSE(cards->BookmarkValid(a));
  cards->GotoBookmark(a);
  EXPECT_EQ(CurrentName(), "E") << "an invalid bookmark leaves the cursor where it was";
}

TEST_F(CursorTest, GoingToAHiddenRowFails) {
  cards->First();
  cards->Next();
  const TBookmark b = cards->GetBookmark();
  HideB();
  try {
    cards->GotoBookmark(b);
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "zebCards: Record not found");
  }
  // A bookmark of a hidden row fails with "Record not found", while an empty bookmark fails with
  // the table's own error type.
  EXPECT_THROW(cards->GotoBookmark(TBookmark{}), EMemTableError);
}

TEST_F(CardTableTest, AnEmptyTableHasNoRecordToFetch) {
  EXPECT_EQ(cards->RecordCount(), 0);
  EXPECT_EQ(cards->RecNo(), -1);
  EXPECT_TRUE(cards->Bof());
  EXPECT_TRUE(cards->Eof());
  // With no rows, both Bof and Eof hold and there is no active record buffer.
  EXPECT_EQ(cards->ActiveBuffer(), nullptr);
  cards->Close();
  try {
    cards->RecordCount();
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "zebCards: Cannot perform this operation on a closed dataset");
  }
}

}  // namespace
}  // namespace notavo::testing
