/*
 * Tests how the card table stores a long text body. An emptied body becomes null with no block,
 * and bodies keep embedded zeros and megabytes of bytes. An edit buffer reads the body through to
 * the stored row, Cancel brings back the stored body, and blob streams need the right state and
 * field. Some tests read the row's raw slot through Common().FieldOffset and SlotBlock to check
 * what storage actually holds.
 */
#include <gtest/gtest.h>

#include "card_fixture.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

TEST_F(CardTableTest, AnEmptiedBodyIsStoredAsNull) {
  AddCard("A", "some text");
  EXPECT_FALSE(Field(kCardText).IsNull());
  cards->Edit();
  Field(kCardText).SetAsString("");
  cards->Post();
  // Setting "" stores null rather than an empty string, yet reading it back still gives "".
  EXPECT_TRUE(Field(kCardText).IsNull());
  EXPECT_EQ(Field(kCardText).AsString(), "");
  const TzebRow* row = cards->Common().Rows().front();
  const uint8_t* slot = row->DataArea() + cards->Common().FieldOffset(3);
  // A zero first byte with no block is how the slot holds null.
  EXPECT_EQ(slot[0], 0);
  EXPECT_EQ(SlotBlock(slot), nullptr);
}

TEST_F(CardTableTest, BodiesKeepEveryByte) {
  // The explicit length 12 keeps the embedded zero; a std::string built from the literal alone
  // stops at "before".
  const std::string with_zero("before\0after", 12);
  std::string large(5 * 1024 * 1024, '\0');
  // Each byte is i * 31 + 7 cut to a char; 31 is odd, so every run of 256 bytes holds every byte
  // value once.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 31 + 7);
  for (const std::string& body : {std::string("x"), with_zero, large}) {
    AddCard("card " + std::to_string(body.size()), body);
    EXPECT_EQ(Field(kCardText).AsString(), body);
  }
  cards->First();
  EXPECT_EQ(Field(kCardText).AsString(), "x");
}

TEST_F(CardTableTest, BuffersReadTheBodyThroughToTheStoredRow) {
  AddCard("A", "old");
  TzebRow* buffer = cards->ActiveBuffer();
  const uint8_t* buffer_slot = buffer->DataArea() + cards->Common().FieldOffset(3);
  EXPECT_EQ(SlotBlock(buffer_slot), nullptr) << "filling a buffer copies no memo";
  // The buffer's slot is not zero though it has no block of its own, so it still marks a body,
  // read from the stored row.
  EXPECT_NE(buffer_slot[0], 0);
  cards->Edit();
  Field(kCardText).SetAsString("new");
  cards->Post();
  EXPECT_EQ(Field(kCardText).AsString(), "new");
}

TEST_F(CardTableTest, CancellingAnEditKeepsTheStoredBody) {
  AddCard("A", "kept");
  cards->Edit();
  Field(kCardText).SetAsString("dropped");
  EXPECT_EQ(Field(kCardText).AsString(), "dropped");
  cards->Cancel();
  EXPECT_EQ(Field(kCardText).AsString(), "kept");
}

TEST_F(CardTableTest, WriteStreamsNeedAnEditingState) {
  AddCard("A", "text");
  try {
    cards->CreateBlobStream(Field(kCardText), TBlobStreamMode::bmWrite);
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "Dataset is not in edit mode.");
  }
  auto reader = cards->CreateBlobStream(Field(kCardText), TBlobStreamMode::bmRead);
  EXPECT_EQ(reader->Bytes(), "text");
  // CreateBlobStream refuses a field that is not a blob, here the name.
  EXPECT_THROW(cards->CreateBlobStream(Field(kCardName), TBlobStreamMode::bmRead), EDatabaseError);
}

TEST_F(CardTableTest, WritingTheBodyMarksTheRecordModified) {
  AddCard("A");
  cards->Edit();
  // Edit alone leaves Modified false; only the stream write below sets it.
  EXPECT_FALSE(cards->Modified());
  {
    auto writer = cards->CreateBlobStream(Field(kCardText), TBlobStreamMode::bmWrite);
    writer->Write("abc", 3);
  }
  // The writer was destroyed at the closing brace before this check.
  EXPECT_TRUE(cards->Modified());
  cards->Post();
  EXPECT_EQ(Field(kCardText).AsString(), "abc");
  // Posting an edit of an existing row leaves it marked rsModified.
  EXPECT_EQ(cards->Common().Rows().front()->RowStatus, rsModified);
}

}  // namespace
}  // namespace notavo::testing
