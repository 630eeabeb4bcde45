/*
 * Checks that a save detached from the card table writes exactly the bytes an ordinary Save
 * produced when it was detached. The table may be edited, filtered or shrunk afterwards, even
 * while another thread is writing the save. Each test builds cards through the fixture, takes the
 * expected bytes from Save, then calls DetachSave and changes the table before or during WriteTo.
 * The last test covers table states in which DetachSave throws std::logic_error instead of handing
 * out a save.
 */
#include "storage/detached_table_save.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

#include "card_file_fixture.h"
#include "text/memory_stream.h"

namespace notavo {
namespace {

using testing::kCardName;
using testing::kCardText;

class DetachedSaveTest : public testing::CardFileTest {
 protected:
  // Runs one whole write into a fresh MemoryStream and returns its bytes; the default progress
  // callback is empty.
  std::string Write(DetachedTableSave& save, const SaveProgress& progress = {}) {
    MemoryStream stream;
    save.WriteTo(stream, progress);
    return std::string(stream.Bytes());
  }

  // Changes the card under the cursor, so callers first position it with First, Last or MoveBy.
  void EditCurrentCard(const std::string& name, const std::string& body) {
    cards->Edit();
    Field(kCardName).SetAsString(name);
    Field(kCardText).SetAsString(body);
    cards->Post();
  }
};

TEST_F(DetachedSaveTest, WritesWhatTheOrdinarySaveWroteWhenItWasTakenWhateverHappensSince) {
  AddCard("Anna", "first body");
  AddCard("Bert");  // no body at all
  AddCard("Cleo", std::string(70'000, 'c'));
  // The expected bytes come before detaching, from the same table state the detached save
  // captures.
  const std::string expected = Save();
  auto save = format.DetachSave(*cards);

  cards->First();
  EditCurrentCard("Anna", "rewritten");
  cards->Last();
  cards->Delete();
  AddCard("Dora", "added since");
  cards->SetFilter("NAME = 'Dora'");
  cards->SetFiltered(true);  // a search hides cards; the save still writes every one

  EXPECT_EQ(Write(*save), expected);
  EXPECT_TRUE(save->SavedCompletely());
  // With the save dropped and the filter lifted, the ordinary save must now differ, which shows
  // the edits took effect and the equality above did not come from an unchanged table.
  save.reset();
  cards->SetFiltered(false);
  EXPECT_NE(Save(), expected);
}

TEST_F(DetachedSaveTest, AnotherThreadWritesItWhileTheUserGoesOnEditing) {
  for (int i = 0; i < 2000; ++i) AddCard("card " + std::to_string(i), std::string(300, 'x'));
  const std::string expected = Save();
  auto save = format.DetachSave(*cards);
  std::string written;
  // Atomic because the writer thread sets it while this thread reads it in the loop condition.
  std::atomic<bool> done = false;
  std::thread writer([&] {
    // Slowed between pieces, as a disk would, so that the edits land mid-save.
    written = Write(*save, [](int) { std::this_thread::sleep_for(std::chrono::milliseconds(2)); });
    done = true;
  });
  // Runs at least 50 rounds even if the writer finishes early, and keeps going for as long as it
  // is still writing.
  for (int round = 0; !done || round < 50; ++round) {
    cards->First();
    // Offsets up to 1499 always land on a real card: the table starts with 2000, loses a card only
    // one round in four and gains one every round.
    cards->MoveBy(round % 1500);
    if (round % 4 == 0) {
      cards->Delete();
    } else {
      EditCurrentCard("edit " + std::to_string(round), std::string(round % 500, 'e'));
    }
    AddCard("new " + std::to_string(round), "new");
  }
  // Joining first makes the writer's string safe to read here.
  writer.join();
  EXPECT_EQ(written, expected);
}

TEST_F(DetachedSaveTest, TakesOnlyASaveOfAWholePlainLayoutOfEveryRow) {
  AddCard("Anna");
  format.sfAppend.Include(sfSaveAppend);
  // Each refused state is tried on its own: append mode, then a filter without sfSaveFiltered,
  // then a table reopened as standalone.
  EXPECT_THROW(format.DetachSave(*cards), std::logic_error);
  format.sfAppend.Exclude(sfSaveAppend);
  cards->SetFilter("NAME = 'Bert'");
  cards->SetFiltered(true);
  format.sfFiltered.Exclude(sfSaveFiltered);
  EXPECT_THROW(format.DetachSave(*cards), std::logic_error);
  format.sfFiltered.Include(sfSaveFiltered);
  EXPECT_NO_THROW(format.DetachSave(*cards));
  cards->Close();
  cards->SetStandalone(true);
  cards->Open();
  EXPECT_THROW(format.DetachSave(*cards), std::logic_error);
}

}  // namespace
}  // namespace notavo
