/*
 * Tests RowSnapshot, built from the table's Common() and its Rows(). While it lives it hands out
 * the rows as they stood when taken, whatever edits, deletes and appends follow, and it visits
 * them by ranges of storage slots, passing over empty ones. A live snapshot blocks EmptyTable and
 * a second snapshot, and destroying it lifts both. The last test reads on another thread while the
 * main thread keeps changing the table.
 */
#include "table/row_snapshot.h"

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

class RowSnapshotTest : public CardTableTest {
 protected:
  void SetUp() override {
    CardTableTest::SetUp();
    for (const char* name : {"Anna", "Bert", "Cleo"}) AddCard(name, std::string(name) + " body");
  }

  void GoToCard(int id) {
    for (cards->First(); !cards->Eof(); cards->Next()) {
      if (Field(kCardId).AsInteger() == id) return;
    }
    FAIL() << "no card " << id;
  }

  void EditCard(int id, const std::string& name, const std::string& body) {
    GoToCard(id);
    cards->Edit();
    Field(kCardName).SetAsString(name);
    Field(kCardText).SetAsString(body);
    cards->Post();
  }

  std::unique_ptr<RowSnapshot> TakeSnapshot() {
    // Only one snapshot may exist at a time, so the result must be destroyed before another is
    // taken.
    return std::make_unique<RowSnapshot>(cards->Common(), cards->Common().Rows());
  }

  // "name: body" of every row the snapshot hands out.
  std::vector<std::string> Read(const RowSnapshot& snapshot) {
    std::vector<std::string> seen;
    // Visits every slot from 0 to Size(); FieldText reads from the handed row itself, not from the
    // cursor.
    snapshot.Visit(0, snapshot.Size(), [&](TzebRow& row) {
      seen.push_back(std::string(cards->FieldText(&row, Field(kCardName))) + ": " +
                     std::string(cards->FieldText(&row, Field(kCardText))));
    });
    return seen;
  }
};

TEST_F(RowSnapshotTest, SeesTheRowsAsTheyStoodWhateverTheTableDoesSince) {
  auto snapshot = TakeSnapshot();
  EditCard(2, "Berta", "rewritten");
  EditCard(2, "Bertha", "rewritten again");
  EditCard(3, "Clea", "changed, then deleted");
  GoToCard(3);
  cards->Delete();
  GoToCard(1);
  cards->Delete();
  AddCard("Dora", "added since");  // may take a freed slot, and freed memory

  // All three rows appear with their first bodies, though Bert was edited twice, Cleo edited then
  // deleted, and Anna deleted.
  EXPECT_EQ(Read(*snapshot),
            (std::vector<std::string>{"Anna: Anna body", "Bert: Bert body", "Cleo: Cleo body"}));
  snapshot.reset();
  std::vector<std::string> now;
  // Once the snapshot is gone, the table shows only its current rows.
  for (cards->First(); !cards->Eof(); cards->Next()) now.push_back(CurrentName());
  EXPECT_EQ(now, (std::vector<std::string>{"Bertha", "Dora"}));
}

TEST_F(RowSnapshotTest, VisitsAPieceAtATimeAndPassesOverEmptySlots) {
  GoToCard(2);
  cards->Delete();  // leaves an empty slot in storage order
  const auto snapshot = TakeSnapshot();
  // Size counts storage slots, the deleted one included.
  ASSERT_EQ(snapshot->Size(), 3u);
  std::vector<std::string> names;
  // Pieces of 2 start at slots 0 and 2; the empty slot 1 calls nothing.
  for (size_t first = 0; first < snapshot->Size(); first += 2) {
    snapshot->Visit(first, 2, [&](TzebRow& row) {
      names.emplace_back(cards->FieldText(&row, Field(kCardName)));
    });
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Anna", "Cleo"}));
}

TEST_F(RowSnapshotTest, TheRowsCannotBeEmptiedOrASecondSnapshotTakenWhileOneReads) {
  {
    const auto snapshot = TakeSnapshot();
    EXPECT_THROW(cards->EmptyTable(), EMemTableError);
    // A second snapshot is refused while the first lives.
    EXPECT_THROW(TakeSnapshot(), EMemTableError);
    // The refused EmptyTable removed nothing.
    EXPECT_EQ(cards->RecordCount(), 3);
    EXPECT_EQ(Read(*snapshot).size(), 3u);
  }
  EXPECT_NO_THROW(TakeSnapshot());
  cards->EmptyTable();
  EXPECT_EQ(cards->RecordCount(), 0);
}

// A save reads on its own thread while the user edits, deletes and adds
// cards. Every card's body repeats its name, so a row read half before and
// half after a change shows up, and a row freed under the reader shows up
// under AddressSanitizer.
TEST_F(RowSnapshotTest, AnotherThreadReadsWholeRowsWhileTheTableChanges) {
  cards->EmptyTable();
  for (int i = 0; i < 400; ++i) {
    const std::string name = "card " + std::to_string(i);
    AddCard(name, name);
  }
  const auto snapshot = TakeSnapshot();
  TField& name_field = Field(kCardName);
  TField& text_field = Field(kCardText);
  std::atomic<bool> torn = false;
  std::atomic<bool> done = false;
  std::thread reader([&] {
    while (!done) {
      // Reads in pieces of 16, over and over until the main thread sets done.
      for (size_t first = 0; first < snapshot->Size(); first += 16) {
        snapshot->Visit(first, 16, [&](TzebRow& row) {
          // Name and body are always written alike, so a mismatch means a row was seen mid-change.
          if (cards->FieldText(&row, name_field) != cards->FieldText(&row, text_field))
            torn = true;
        });
      }
    }
  });
  for (int round = 0; round < 4000; ++round) {
    cards->First();
    // Moves round % 7 steps from the first card, stopping at the end.
    for (int step = 0; step < round % 7 && !cards->Eof(); ++step) cards->Next();
    // Every third round deletes and the others edit name and body to the same text; even rounds
    // also append.
    if (round % 3 == 0) {
      cards->Delete();
    } else {
      const std::string name = "edit " + std::to_string(round);
      cards->Edit();
      Field(kCardName).SetAsString(name);
      Field(kCardText).SetAsString(name);
      cards->Post();
    }
    if (round % 2 == 0) AddCard("new " + std::to_string(round), "new " + std::to_string(round));
  }
  done = true;
  reader.join();
  EXPECT_FALSE(torn);
  const std::vector<std::string> seen = Read(*snapshot);
  // After 4000 rounds the snapshot still yields exactly the 400 rows it began with, in slot order.
  ASSERT_EQ(seen.size(), 400u);
  for (int i = 0; i < 400; ++i) {
    EXPECT_EQ(seen[static_cast<size_t>(i)], "card " + std::to_string(i) + ": card " + std::to_string(i));
  }
}

}  // namespace
}  // namespace notavo::testing
