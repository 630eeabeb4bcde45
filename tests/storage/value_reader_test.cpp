/*
 * Exercises ValueReader, which reads tagged values from a stream through a refillable buffer:
 * integers in three widths, numbers, currency, booleans, texts in several encodings converted to
 * UTF-8, and framed lists. The Reading helper pairs a memory stream with a chosen buffer size, so
 * small buffers force values to straddle refills. ReadCardFile walks a whole card file section by
 * section in the loader's order, and later tests use it both to check every value and to cut the
 * file at each length. A tag of the wrong kind gives "Invalid property value", while running out
 * of bytes gives "Stream read error".
 */
#include "storage/value_reader.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "storage/file_type_table.h"
#include "storage/value_writer.h"
#include "test_support.h"
#include "text/memory_stream.h"
#include "text/stream_errors.h"

namespace notavo {
namespace {

using testing::Hex;

// A reader over fixed bytes; a small buffer makes every value cross refills.
class Reading {
 public:
  // The stream member is declared before the reader, so it is built first and the reader is
  // constructed over it.
  explicit Reading(std::string_view bytes, size_t buffer_size = ValueReader::BufferSize)
      : stream_(bytes), reader_(stream_, buffer_size) {}
  ValueReader* operator->() { return &reader_; }
  ValueReader& reader() { return reader_; }

 private:
  MemoryStream stream_;
  ValueReader reader_;
};

// Values are little-endian and sign-extended from their width: "03 00 80" holds 0x8000, which
// reads as -32768.
TEST(ValueReaderTest, IntegersComeInAnyOfTheThreeSizes) {
  struct Case {
    const char* bytes;
    int32_t value;
  };
  const Case cases[] = {
      {"02 7F", 127},
      {"02 FF", -1},
      {"03 00 80", -32768},
      {"03 01 00", 1},
      {"04 00 80 00 00", 32768},
      {"04 FF FF FF FF", -1},
      {"04 00 00 00 80", std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(Reading(Hex(c.bytes))->ReadInteger(), c.value) << c.bytes;
}

// Every integer form is accepted and widened to double, next to the extended form.
TEST(ValueReaderTest, NumbersComeAsExtendedOrAsAnyInteger) {
  struct Case {
    const char* bytes;
    double value;
  };
  const Case cases[] = {
      {"05 00 00 00 00 00 00 00 80 FF 3F", 1.0},
      {"05 00 A8 AA AA AA 9A C9 9C 0E 40", 40137.604166666664},
      {"02 FE", -2.0},
      {"03 00 01", 256.0},
      {"04 00 00 01 00", 65536.0},
      {"13 01 00 00 00 00 00 20 00", 9007199254740993.0},  // 2^53 + 1 rounds to even
  };
  for (const Case& c : cases) EXPECT_EQ(Reading(Hex(c.bytes))->ReadNumber(), c.value) << c.bytes;
}

// Amounts are scaled by 10000 and rounded: 0.03125 becomes 312.5, which rounds to the even 312.
// Integer forms are scaled too, so -5 becomes -50000.
TEST(ValueReaderTest, CurrencyAmountsComeBackAsTenThousandths) {
  auto written = [](double amount) {
    MemoryStream stream;
    ValueWriter writer(stream);
    writer.WriteNumber(amount);
    writer.Flush();
    return std::string(stream.Bytes());
  };
  EXPECT_EQ(Reading(written(12.34))->ReadCurrency(), 123400);
  EXPECT_EQ(Reading(written(0.03125))->ReadCurrency(), 312);  // half to even
  EXPECT_EQ(Reading(Hex("02 FB"))->ReadCurrency(), -50000);
  EXPECT_EQ(Reading(Hex("13 05 00 00 00 00 00 00 00"))->ReadCurrency(), 50000);
}

// 08, 00, 41 and 05 all read as false; even 05, which is a tag elsewhere, counts only as a
// one-byte boolean here.
TEST(ValueReaderTest, BooleansAreOneByteAndOnlyNineIsTrue) {
  Reading reading(Hex("09 08 00 41 05 02 07"));
  EXPECT_TRUE(reading->ReadBoolean());
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(reading->ReadBoolean()) << i;
  EXPECT_EQ(reading->ReadInteger(), 7);  // each boolean took exactly one byte
}

// In the last group the length counts two-byte little-endian units rather than bytes, and
// surrogate pairs are joined into one code point.
TEST(ValueReaderTest, TextsInEveryEncodingBecomeUtf8) {
  struct Case {
    std::string bytes;
    std::string text;
  };
  const std::string a300(300, 'a');
  const std::string fffd = Hex("EF BF BD");
  const Case cases[] = {
      {Hex("06 00"), ""},
      {Hex("06 03") + "abc", "abc"},
      {Hex("0C 2C 01 00 00") + a300, a300},
      // Bytes above 0x7F in a short or long text are Windows-1252, as older
      // versions wrote them.
      {Hex("06 04 E9 80 93 00"), "é€“" + Hex("00")},
      {Hex("0C 02 00 00 00 9F FF"), "Ÿÿ"},
      {Hex("14 02 00 00 00 C3 A9"), "é"},
      {Hex("14 07 00 00 00 E2 82 AC 41 E4 B8 AD"), "€A中"},
      {Hex("14 04 00 00 00 F0 9F 98 80"), "😀"},
      // Ill-formed UTF-8: each maximal ill-formed part is one U+FFFD.
      {Hex("14 02 00 00 00 FF 41"), fffd + "A"},
      {Hex("14 05 00 00 00 E2 82 41 ED A0"), fffd + "A" + fffd + fffd},
      {Hex("14 03 00 00 00 F0 9F 98"), fffd},
      {Hex("12 02 00 00 00 E9 00 AC 20"), "é€"},
      {Hex("12 02 00 00 00 3D D8 00 DE"), "😀"},
      {Hex("12 03 00 00 00 00 D8 41 00 00 DC"), fffd + "A" + fffd},  // unpaired surrogates
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Reading(c.bytes)->ReadText(), c.text) << testing::ToHex(c.bytes);
  }
}

// The bytes hold a single list opening but two end markers, and ReadListEnd accepts each of them.
TEST(ValueReaderTest, ListsAreFramedExactly) {
  Reading reading(Hex("01 02 05 00 00"));
  reading->ReadListBegin();
  EXPECT_FALSE(reading->EndOfList());
  EXPECT_EQ(reading->PeekTag(), ValueTag::kInt8);
  EXPECT_EQ(reading->ReadInteger(), 5);
  EXPECT_TRUE(reading->EndOfList());
  EXPECT_TRUE(reading->EndOfList());  // peeking consumes nothing
  reading->ReadListEnd();
  reading->ReadListEnd();
}

// Each read rejects tags outside its own kind with the same message. ReadInteger refuses the
// eight-byte and extended forms even when the value would fit. ReadCurrency also rejects NaN and
// any value whose scaled amount exceeds the 64-bit range.
TEST(ValueReaderTest, ATagOfTheWrongKindIsAnInvalidPropertyValue) {
  struct Case {
    const char* bytes;
    std::function<void(ValueReader&)> read;
  };
  const Case cases[] = {
      {"06 00", [](ValueReader& r) { r.ReadInteger(); }},
      {"13 00 00 00 00 00 00 00 00", [](ValueReader& r) { r.ReadInteger(); }},
      {"05 00 00 00 00 00 00 00 80 FF 3F", [](ValueReader& r) { r.ReadInteger(); }},
      {"06 00", [](ValueReader& r) { r.ReadNumber(); }},
      {"09", [](ValueReader& r) { r.ReadNumber(); }},
      {"02 01", [](ValueReader& r) { r.ReadTextView(); }},
      {"00", [](ValueReader& r) { r.ReadTextView(); }},
      {"07 00", [](ValueReader& r) { r.ReadTextView(); }},
      {"00", [](ValueReader& r) { r.ReadListBegin(); }},
      {"01", [](ValueReader& r) { r.ReadListEnd(); }},
      {"06 00", [](ValueReader& r) { r.ReadListEnd(); }},
      {"05 00 00 00 00 00 00 00 C0 FF 7F", [](ValueReader& r) { r.ReadCurrency(); }},  // NaN
      {"05 00 00 00 00 00 00 00 80 40 40", [](ValueReader& r) { r.ReadCurrency(); }},  // 2^65
      {"13 00 00 00 00 00 00 00 01", [](ValueReader& r) { r.ReadCurrency(); }},  // 2^56 * 10^4
  };
  for (const Case& c : cases) {
    Reading reading(Hex(c.bytes));
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, c.read(reading.reader())), "Invalid property value")
        << c.bytes;
  }
}

// Exactly four bytes are compared, case-sensitively. Fewer than four is a read error rather than a
// format error.
TEST(ValueReaderTest, TheSignatureIsTestedAfterFourBytes) {
  EXPECT_NO_THROW(Reading("TPF0")->ReadSignature());
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, Reading("TPF1")->ReadSignature()),
            "Invalid stream format");
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, Reading("tpf0")->ReadSignature()),
            "Invalid stream format");
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, Reading("TPF")->ReadSignature()), "Stream read error");
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, Reading("")->ReadSignature()), "Stream read error");
}

struct CardColumn {
  std::string name;
  FieldType type;
  int size;
  int width;
  bool required;
};

struct Card {
  int32_t status;
  int32_t id;
  std::string name;
  std::string text;
  double created;
};

// Holds the four sections in file order: version, column descriptions, type codes and records.
struct CardFile {
  int32_t version;
  std::vector<CardColumn> columns;
  std::vector<int32_t> type_codes;
  std::vector<Card> cards;
};

// Reads a card file the way the table's loader walks the layout.
CardFile ReadCardFile(ValueReader& reader) {
  CardFile file;
  reader.ReadSignature();
  file.version = reader.ReadInteger();
  reader.ReadListBegin();
  // Each column description is ten values. The checks pin the ones the one-card file always holds:
  // the name repeated, empty texts, a false flag and the Data kind.
  while (!reader.EndOfList()) {
    CardColumn column;
    column.name = reader.ReadText();
    column.type = FieldTypeFromFileName(reader.ReadTextView());
    column.size = reader.ReadInteger();
    EXPECT_EQ(reader.ReadText(), column.name);
    EXPECT_EQ(reader.ReadText(), "");
    column.width = reader.ReadInteger();
    column.required = reader.ReadBoolean();
    EXPECT_FALSE(reader.ReadBoolean());
    EXPECT_EQ(FieldKindFromName(reader.ReadTextView()), FieldKind::fkData);
    EXPECT_EQ(reader.ReadText(), "");
    file.columns.push_back(column);
  }
  reader.ReadListEnd();
  // The section between the columns and the type codes is expected to be empty.
  reader.ReadListBegin();
  reader.ReadListEnd();
  reader.ReadListBegin();
  // The type-code list is count-prefixed inside its own list markers, rather than ended by
  // EndOfList.
  for (int count = reader.ReadInteger(); count > 0; --count) {
    file.type_codes.push_back(reader.ReadInteger());
  }
  reader.ReadListEnd();
  reader.ReadListBegin();
  // Each record is a nested list: a status, then for each of the four columns a flag; a true flag
  // means no value follows.
  while (!reader.EndOfList()) {
    reader.ReadListBegin();
    Card card;
    card.status = reader.ReadInteger();
    if (!reader.ReadBoolean()) card.id = reader.ReadInteger();
    if (!reader.ReadBoolean()) card.name = reader.ReadText();
    if (!reader.ReadBoolean()) card.text = reader.ReadText();
    if (!reader.ReadBoolean()) card.created = reader.ReadNumber();
    reader.ReadListEnd();
    file.cards.push_back(card);
  }
  reader.ReadListEnd();
  return file;
}

TEST(ValueReaderTest, ReadsTheOneCardFile) {
  const std::string bytes = Hex(testing::kOneCardFile);
  // A 16-byte buffer forces refills inside most values, and the default buffer reads the whole
  // file at once.
  for (size_t buffer_size : {size_t{16}, ValueReader::BufferSize}) {
    Reading reading(bytes + "trailing bytes are never looked at", buffer_size);
    CardFile file = ReadCardFile(reading.reader());
    // Position stops at the layout's end, although the trailing text has already been buffered.
    EXPECT_EQ(reading->Position(), 227);
    EXPECT_EQ(file.version, 251);
    ASSERT_EQ(file.columns.size(), 4u);
    EXPECT_EQ(file.columns[1].name, "NAME");
    EXPECT_EQ(file.columns[1].type, FieldType::ftString);
    EXPECT_EQ(file.columns[1].size, 50);
    EXPECT_EQ(file.columns[3].type, FieldType::ftDateTime);
    EXPECT_EQ(file.columns[3].width, 18);
    EXPECT_FALSE(file.columns[2].required);
    EXPECT_EQ(file.type_codes, (std::vector<int32_t>{14, 1, 16, 11}));
    ASSERT_EQ(file.cards.size(), 1u);
    EXPECT_EQ(file.cards[0].status, 1);
    EXPECT_EQ(file.cards[0].id, 1);
    EXPECT_EQ(file.cards[0].name, "Groceries");
    EXPECT_EQ(file.cards[0].text, "Milk, bread");
    EXPECT_EQ(file.cards[0].created, 40137.604166666664);
  }
}

TEST(ValueReaderTest, AFileCutAnywhereIsAStreamReadError) {
  const std::string bytes = Hex(testing::kOneCardFile);
  // Every proper prefix, the empty one included, must fail with a read error rather than return
  // partial data.
  for (size_t length = 0; length < bytes.size(); ++length) {
    Reading reading(bytes.substr(0, length), 16);
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, ReadCardFile(reading.reader())), "Stream read error")
        << "cut at " << length;
  }
}

TEST(ValueReaderTest, LongTextsCrossTheBuffer) {
  // 100000 bytes, with a letter at every seventh place so that a misplaced chunk would show; the
  // accented text mixes two- and four-byte sequences across refills.
  std::string long_ascii(100000, 'x');
  std::string long_accented;
  for (int i = 0; i < 25000; ++i) long_accented += "é😀";
  for (size_t i = 0; i < long_ascii.size(); i += 7) long_ascii[i] = static_cast<char>('a' + i % 26);
  MemoryStream stream;
  ValueWriter writer(stream);
  writer.WriteText(long_ascii);
  writer.WriteInteger(12345);
  writer.WriteText(long_accented);
  writer.WriteText("short");
  writer.Flush();
  for (size_t buffer_size : {size_t{16}, size_t{100}, ValueReader::BufferSize}) {
    Reading reading(stream.Bytes(), buffer_size);
    EXPECT_EQ(reading->ReadTextView(), long_ascii);
    EXPECT_EQ(reading->ReadInteger(), 12345);
    EXPECT_EQ(reading->ReadTextView(), long_accented);
    EXPECT_EQ(reading->ReadTextView(), "short");
    EXPECT_EQ(reading->Position(), stream.Size());
  }
}

// A damaged length must fail on the missing bytes, not on a huge allocation.
TEST(ValueReaderTest, ALengthBeyondTheStreamIsAStreamReadError) {
  // Each length reaches far past the few bytes present, including the largest positive value for
  // the UTF-8 form.
  for (const char* bytes : {"0C FF FF FF FF 41 42", "14 FF FF FF 7F 41", "12 FF FF FF FF 41 00"}) {
    Reading reading(Hex(bytes));
    EXPECT_EQ(NOTAVO_MESSAGE_OF(EReadError, reading->ReadTextView()), "Stream read error") << bytes;
  }
}

TEST(ValueReaderTest, PositionCountsTheValuesReadNotTheBytesBuffered) {
  // The stream starts at 2, and the reader's Position begins there too.
  MemoryStream stream(Hex("00 00 02 05 06 02 41 42 09"));
  stream.SetPosition(2);
  ValueReader reader(stream);
  EXPECT_EQ(reader.Position(), 2);
  reader.ReadInteger();
  // The tagged integer took two bytes, and the following peek moves nothing.
  EXPECT_EQ(reader.Position(), 4);
  reader.PeekTag();
  EXPECT_EQ(reader.Position(), 4);
  reader.ReadTextView();
  // The text's tag, length and two characters moved Position by four, while the buffered 09 is not
  // counted.
  EXPECT_EQ(reader.Position(), 8);
}

}  // namespace
}  // namespace notavo
