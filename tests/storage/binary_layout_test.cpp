// The bytes the binary format writes for the card table, and that they read back.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "card_file_fixture.h"
#include "text/windows_1252.h"

namespace notavo {
namespace {

using testing::kCardDateCreated;
using testing::kCardId;
using testing::kCardName;
using testing::kCardText;
using testing::OpenCardShapedTable;
using testing::CardFileTest;
using testing::EmptyCardFile;
using testing::Hex;
using testing::kGroceriesCreated;
using testing::kOneCardFile;
using testing::ToHex;

// The file's record list starts at byte 180, after the header and column descriptions. The empty
// table's 182 bytes are those 180, a 01 that opens the list and a 00 that closes it.
constexpr size_t kRecordListOffset = 180;
// The DATE_CREATED value expected on each card that AddCard makes here, without the 08 flag that
// marks a slot as present.
constexpr std::string_view kGroceriesDate = "05 00 A8 AA AA AA 9A C9 9C 0E 40";

TEST_F(CardFileTest, TheEmptyCardTableIsThe182ByteFile) {
  const std::string bytes = Save();
  EXPECT_EQ(bytes.size(), 182u);
  EXPECT_EQ(ToHex(bytes), ToHex(EmptyCardFile()));

  Load(bytes);
  // The loaded file rebuilds the four card columns, with DATE_CREATED last.
  ASSERT_EQ(cards->Fields().size(), 4u);
  EXPECT_EQ(cards->Fields()[3]->FieldName(), kCardDateCreated);
  EXPECT_EQ(cards->RecordCount(), 0);
  EXPECT_EQ(ToHex(Save()), ToHex(bytes));  // the rebuilt columns describe themselves alike
}

TEST_F(CardFileTest, ACardWhoseBodyWasTypedLaterIsThe227ByteExample) {
  AddCard("Groceries");
  cards->Edit();
  Field(kCardText).SetAsString("Milk, bread");
  cards->Post();
  const std::string bytes = Save();
  EXPECT_EQ(bytes.size(), 227u);
  EXPECT_EQ(ToHex(bytes), ToHex(Hex(kOneCardFile)));

  Load(bytes);
  EXPECT_EQ(Field(kCardId).AsInteger(), 1);
  EXPECT_EQ(Field(kCardName).AsString(), "Groceries");
  EXPECT_EQ(Field(kCardText).AsString(), "Milk, bread");
  EXPECT_DOUBLE_EQ(Field(kCardDateCreated).AsDateTime(), kGroceriesCreated);
  // The card was edited after it was added, so it is saved with the modified status, and the load
  // restores that status.
  EXPECT_EQ(cards->ActiveBuffer()->RowStatus, rsModified);
  EXPECT_EQ(ToHex(Save()), ToHex(bytes));  // the status travels on
}

// A file the version before Unicode text wrote with notavo-cli, holding
// accented letters, €, typographic quotes and dashes, CR LF and a 49-letter
// name of é: everything Windows-1252 can hold is read as its characters and
// written again as the very same bytes.
TEST_F(CardFileTest, AFileOfWindows1252TextIsWrittenAgainByteForByte) {
  std::ifstream file(NOTAVO_STORAGE_FIXTURES "/western-text-cards.data", std::ios::binary);
  const std::string old_bytes((std::istreambuf_iterator<char>(file)), {});
  // A fixture that cannot be opened reads as zero bytes, so this check stops the test before Load.
  ASSERT_EQ(old_bytes.size(), 1798u);
  Load(old_bytes);
  ASSERT_EQ(cards->RecordCount(), 5);
  const std::pair<std::string, std::string> first_cards[] = {
      {"Zürich café", "Crème brûlée for 12 € — “quoted” ‘single’ … Œuvre, naïve façade, Straße"},
      {"Plain ASCII", "line one\r\nline two"},
      {"Ærø – €", ""}};
  cards->First();
  for (const auto& [name, body] : first_cards) {
    EXPECT_EQ(Field(kCardName).AsString(), name);
    EXPECT_EQ(Field(kCardText).AsString(), body);
    cards->Next();
  }
  // A name of 49 two-byte é characters checks that a name whose UTF-8 takes 98 bytes is read back
  // whole.
  std::string forty_nine_e_acute;
  for (int i = 0; i < 49; ++i) forty_nine_e_acute += "é";
  cards->Last();
  EXPECT_EQ(Field(kCardName).AsString(), forty_nine_e_acute);
  EXPECT_EQ(ToHex(Save()), ToHex(old_bytes));
}

// Loaded values sit in the load's arena; editing and deleting them, loading
// again into the same table and closing it must free only what the heap
// gave (the sanitized run tells).
TEST_F(CardFileTest, LoadedCardsAreEditedDeletedAndLoadedAgain) {
  AddCard("Anna", "first body");
  AddCard("Bert", "second body");
  AddCard("Cleo", std::string(70000, 'c'));  // too large for the arena
  Load(Save());
  ASSERT_TRUE(cards->Locate(kCardName, {Variant(std::string("Bert"))}, 0));
  cards->Edit();
  Field(kCardName).SetAsString("Bertram Ölund");
  Field(kCardText).SetAsString("changed body 😀");
  cards->Post();
  ASSERT_TRUE(cards->Locate(kCardName, {Variant(std::string("Anna"))}, 0));
  cards->Delete();
  ASSERT_TRUE(cards->Locate(kCardName, {Variant(std::string("Cleo"))}, 0));
  cards->Delete();
  const std::string saved = Save();
  // The second Load replaces values that the first one placed in its arena, so freeing loaded
  // values is exercised, not only freeing edited ones.
  Load(saved);
  Load(saved);
  ASSERT_EQ(cards->RecordCount(), 1);
  EXPECT_EQ(Field(kCardName).AsString(), "Bertram Ölund");
  EXPECT_EQ(Field(kCardText).AsString(), "changed body 😀");
}

// Each case: a card "A" with ID 1 and the body given, whose TEXT slot must be
// written as the bytes given and read back as the same text.
TEST_F(CardFileTest, BodiesTakeTheShortLongOrUtf8FormAndComeBackAlike) {
  struct Case {
    const char* what;
    std::optional<std::string> body;
    std::string slot;
  };
  // ASCII bodies up to 255 bytes use 06 with a one-byte length. At 256 bytes they switch to 0C
  // with a four-byte little-endian length, 00 01 00 00. Any byte above ASCII selects 14 with a
  // four-byte count of UTF-8 bytes, so é counts 2 and € counts 3.
  const Case cases[] = {
      {"no body", std::nullopt, Hex("09")},
      {"empty body stored as none", std::string(), Hex("09")},
      {"255 bytes", std::string(255, 'a'), Hex("08 06 FF") + std::string(255, 'a')},
      {"256 bytes", std::string(256, 'a'), Hex("08 0C 00 01 00 00") + std::string(256, 'a')},
      {"e acute alone", std::string("é"), Hex("08 14 02 00 00 00 C3 A9")},
      {"line breaks unchanged", std::string("a\r\nb"), Hex("08 06 04 61 0D 0A 62")},
      {"euro sign", std::string("5 €"), Hex("08 14 05 00 00 00 35 20 E2 82 AC")},
      {"emoji, four bytes", std::string("😀"), Hex("08 14 04 00 00 00 F0 9F 98 80")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cards = OpenCardShapedTable<TzebMemTable>();
    AddCard("A", c.body);
    // The list opens with 01, then comes the entry start 01 02 00 of status 0, the ID slot 08 02
    // 01, the name slot 08 06 01 41 for "A", the TEXT slot, the flagged date, and 00 00, which
    // close the entry and the list.
    const std::string expected_records = Hex("01 01 02 00 08 02 01 08 06 01 41") + c.slot +
                                         Hex("08") + Hex(kGroceriesDate) + Hex("00 00");
    const std::string bytes = Save();
    EXPECT_EQ(ToHex(bytes.substr(kRecordListOffset)), ToHex(expected_records));

    Load(bytes);
    // An empty body is saved as the null flag 09, so it comes back null rather than as an empty
    // string.
    EXPECT_EQ(Field(kCardText).IsNull(), !c.body || c.body->empty());
    EXPECT_EQ(Field(kCardText).AsString(), c.body.value_or(""));
  }
}

TEST_F(CardFileTest, NamesBeyondAsciiAreWrittenAsTheirUtf8) {
  std::string fifty_emoji;
  for (int i = 0; i < 50; ++i) fifty_emoji += "😀";
  const std::string names[] = {
      "Café “quotes”",     "Łódź",     "Ωμέγα", "Пример", "日本語", "😀 grin",
      "e\u0301 combining", fifty_emoji};
  for (const std::string& name : names) AddCard(name);
  const std::string bytes = Save();
  for (const std::string& name : names) {
    // Each name is expected in the UTF-8 form 14 with a four-byte length of which only the low
    // byte is set. The longest name, fifty four-byte emoji, is 200 bytes, so the upper three bytes
    // stay zero.
    EXPECT_NE(bytes.find(Hex("08 14") + std::string(1, static_cast<char>(name.size())) +
                         Hex("00 00 00") + name),
              std::string::npos)
        << name;
  }
  Load(bytes);
  for (const std::string& name : names) {
    EXPECT_TRUE(cards->Locate(kCardName, {Variant(name)}, 0)) << name;
    EXPECT_EQ(Field(kCardName).AsString(), name);
  }
}

TEST_F(CardFileTest, IdsTakeTheSmallestIntegerForm) {
  struct Case {
    int id;
    std::string slot;
  };
  // IDs 127 and 128 sit either side of the one-byte form's limit, and 32767 and 32768 either side
  // of the two-byte form's limit. The bytes are little-endian.
  const Case cases[] = {{127, Hex("08 02 7F")},
                        {128, Hex("08 03 80 00")},
                        {32767, Hex("08 03 FF 7F")},
                        {32768, Hex("08 04 00 80 00 00")}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    cards = OpenCardShapedTable<TzebMemTable>();
    // The first appended card takes this minimum as its ID, which the check after Load confirms.
    cards->SetAutoIncMinValue(c.id);
    cards->Append();
    Field(kCardName).SetAsString("A");
    Field(kCardDateCreated).SetAsDateTime(kGroceriesCreated);
    cards->Post();
    const std::string bytes = Save();
    // Four bytes past the list start skip its 01 and the entry start 01 02 00, landing on the ID
    // slot.
    EXPECT_EQ(ToHex(bytes.substr(kRecordListOffset + 4, c.slot.size())), ToHex(c.slot));
    Load(bytes);
    EXPECT_EQ(Field(kCardId).AsInteger(), c.id);
  }
}

TEST_F(CardFileTest, RecordsAreWrittenInRowOrderAndLoadedInFileOrder) {
  for (const char* name : {"Zoe", "Adam", "Mia"}) AddCard(name);
  cards->First();
  cards->Next();
  cards->Delete();  // Adam's slot is reused by the next card, which still comes last
  AddCard("Bob");
  // After the reload Bob still follows Mia, although he took Adam's slot, so the writer follows
  // row order, not slot order.
  Load(Save());
  EXPECT_EQ(Names(), (std::vector<std::string>{"Zoe", "Mia", "Bob"}));
  cards->First();
  EXPECT_EQ(Field(kCardName).AsString(), "Zoe");  // the load ends on the first card
}

}  // namespace
}  // namespace notavo

namespace notavo {
namespace {

// The native form of a wide string: a byte count, then UTF-16.
std::string WideNative(std::u16string_view text, size_t size) {
  // The buffer holds a four-byte count and room for size UTF-16 units. Only the text's bytes are
  // counted and copied, and the rest stays zero, so u"ab" with size 2 gives 8 bytes with a count
  // of 4.
  std::string native(size * 2 + 4, '\0');
  const auto bytes = static_cast<uint32_t>(text.size() * 2);
  std::memcpy(native.data(), &bytes, 4);
  std::memcpy(native.data() + 4, text.data(), bytes);
  return native;
}

TEST(BinaryLayoutTest, EveryTypeTheTableHoldsComesBackAlike) {
  TzebMemTable table("T");
  const std::pair<const char*, FieldType> columns[] = {
      {"SMALL", FieldType::ftSmallint}, {"WORD", FieldType::ftWord},
      {"BOOL", FieldType::ftBoolean},   {"FLOAT", FieldType::ftFloat},
      {"MONEY", FieldType::ftCurrency}, {"DAY", FieldType::ftDate},
      {"TIME", FieldType::ftTime},      {"BIG", FieldType::ftLargeint},
      {"BLOB", FieldType::ftBlob},      {"GUID", FieldType::ftGuid}};
  for (const auto& [name, type] : columns) table.FieldDefs().emplace_back(name, type);
  table.FieldDefs().emplace_back("BYTES", FieldType::ftBytes, 3);
  table.FieldDefs().emplace_back("VAR", FieldType::ftVarBytes, 8);
  table.FieldDefs().emplace_back("FIXED", FieldType::ftFixedChar, 4);
  table.FieldDefs().emplace_back("WIDE", FieldType::ftWideString, 10);
  table.Open();
  // Eight UTF-16 units go into a field of ten, so the last two units stay as zero padding.
  const std::string wide = WideNative(u"Stra\u00DFe \u20AC", 10);
  table.Append();
  table.FieldByName("SMALL").SetAsInteger(-300);
  table.FieldByName("WORD").SetAsInteger(65535);
  table.FieldByName("BOOL").SetAsBoolean(true);
  table.FieldByName("FLOAT").SetAsFloat(-0.1);
  table.FieldByName("MONEY").SetAsFloat(12.34);
  table.FieldByName("DAY").SetAsDateTime(EncodeDateTime({2024, 2, 29, 0, 0, 0, 0}));
  table.FieldByName("TIME").SetAsDateTime(0.75);
  table.FieldByName("BIG").SetAsLargeInt(int64_t{1} << 53);
  table.FieldByName("BLOB").SetAsString(std::string("\0\x01\xFF", 3));
  table.FieldByName("GUID").SetAsString("{00000000-0000-0000-0000-000000000001}");
  table.FieldByName("BYTES").SetAsString("abc");
  table.FieldByName("VAR").SetAsString("xy");
  table.FieldByName("FIXED").SetAsString("pq");
  table.FieldByName("WIDE").SetData(wide.data());
  table.Post();

  TzebBinaryStreamFormat format;
  MemoryStream stream;
  SaveToStreamWithFormat(table, stream, &format);
  const std::string bytes(stream.Bytes());
  // The currency amount is looked for as a present slot, 08, whose value has the 05 form that the
  // date values also use.
  EXPECT_NE(bytes.find(Hex("08 05") + Hex("A4 70 3D 0A D7 A3 70 C5 02 40")), std::string::npos)
      << "the amount 12.34 as a number";
  EXPECT_NE(bytes.find(Windows1252ToUtf8(Windows1252ToUtf8("Stra\xDF"
                                                           "e \x80"))),
            std::string::npos)
      << "a wide string is its UTF-8 taken as text, and so converted twice";
  // The blob 00 01 FF becomes four bytes after a length of 4, because FF, read as the Windows-1252
  // ÿ, is written as its UTF-8 C3 BF.
  EXPECT_NE(bytes.find(Hex("14 04 00 00 00 00 01 C3 BF")), std::string::npos)
      << "a blob's bytes are written as Windows-1252 characters";

  TzebMemTable copy("T");
  MemoryStream input(bytes);
  LoadFromStreamWithFormat(copy, input, &format);
  ASSERT_EQ(copy.RecordCount(), 1);
  // Blobs are compared as text. Every other column is compared by its native buffer of DataSize
  // bytes, so padding and byte order must match as well.
  for (const auto& field : table.Fields()) {
    SCOPED_TRACE(field->FieldName());
    TField& loaded = copy.FieldByName(field->FieldName());
    EXPECT_EQ(loaded.DataType(), field->DataType());
    std::string expected(field->DataSize(), '\0');
    std::string actual(field->DataSize(), '\0');
    if (field->IsBlob()) {
      EXPECT_EQ(loaded.AsString(), field->AsString());
    } else {
      ASSERT_TRUE(field->GetData(expected.data()));
      ASSERT_TRUE(loaded.GetData(actual.data()));
      EXPECT_EQ(testing::ToHex(actual), testing::ToHex(expected));
    }
  }
}

// A wide string longer than its field is cut to the field's size, never
// inside a surrogate pair: of "a😀" a field of two units keeps "a" alone.
TEST(BinaryLayoutTest, AWideStringTooLongForItsFieldIsCutBeforeACharacter) {
  TzebMemTable table("T");
  table.FieldDefs().emplace_back("WIDE", FieldType::ftWideString, 2);
  table.Open();
  const std::string fits = WideNative(u"ab", 2);
  table.Append();
  table.FieldByName("WIDE").SetData(fits.data());
  table.Post();
  TzebBinaryStreamFormat format;
  MemoryStream stream;
  SaveToStreamWithFormat(table, stream, &format);
  std::string bytes(stream.Bytes());
  // "ab" as written, for "a😀" as written: its UTF-8 taken as Windows-1252.
  const std::string written_ab = Hex("06 02 61 62");
  // When find equals rfind, the bytes occur at most once, so the replace below can only hit the
  // WIDE value. The next line rules out their absence.
  ASSERT_EQ(bytes.find(written_ab), bytes.rfind(written_ab));
  ASSERT_NE(bytes.find(written_ab), std::string::npos);
  bytes.replace(bytes.find(written_ab), written_ab.size(),
                Hex("14 0A 00 00 00 61 C3 B0 C5 B8 CB 9C E2 82 AC"));

  TzebMemTable copy("T");
  MemoryStream input(bytes);
  LoadFromStreamWithFormat(copy, input, &format);
  ASSERT_EQ(copy.RecordCount(), 1);
  std::string loaded(copy.FieldByName("WIDE").DataSize(), '\0');
  ASSERT_TRUE(copy.FieldByName("WIDE").GetData(loaded.data()));
  // Only "a" survives and the second unit stays zero, since keeping the high surrogate alone would
  // split the pair.
  EXPECT_EQ(testing::ToHex(loaded), testing::ToHex(WideNative(u"a", 2)));
}

}  // namespace
}  // namespace notavo
