/*
 * Checks the bytes ValueWriter produces for integers, texts, booleans, numbers, currency, lists
 * and the signature, and that a whole card file comes out byte for byte. Written runs a sequence
 * of writes against a MemoryStream, flushes, and returns what reached the stream, so most tests
 * compare only bytes. The last two tests watch the stream directly, to see when buffered bytes
 * leave the writer and what happens when the stream refuses them.
 */
#include "storage/value_writer.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "storage/file_stream.h"
#include "storage/file_type_table.h"
#include "test_support.h"
#include "text/memory_stream.h"
#include "text/stream_errors.h"

namespace notavo {
namespace {

using testing::Hex;
using testing::ToHex;

// Flush has to come last. Without it, whatever is still in the writer's buffer never reaches the
// stream, and the returned bytes come up short.
std::string Written(const std::function<void(ValueWriter&)>& write,
                    size_t buffer_size = ValueWriter::BufferSize) {
  MemoryStream stream;
  ValueWriter writer(stream, buffer_size);
  write(writer);
  writer.Flush();
  return std::string(stream.Bytes());
}

TEST(ValueWriterTest, IntegersTakeTheSmallestForm) {
  struct Case {
    int32_t value;
    const char* bytes;
  };
  // Each value takes the narrowest tag that holds it, in little-endian order: 02 with one byte, 03
  // with two, 04 with four. For example, 128 lies outside -128..127, so it goes as 03 80 00, and
  // -129 likewise needs two bytes, 7F FF.
  const Case cases[] = {
      {0, "02 00"},
      {127, "02 7F"},
      {128, "03 80 00"},
      {-128, "02 80"},
      {-129, "03 7F FF"},
      {32767, "03 FF 7F"},
      {32768, "04 00 80 00 00"},
      {-32768, "03 00 80"},
      {-32769, "04 FF 7F FF FF"},
      {std::numeric_limits<int32_t>::min(), "04 00 00 00 80"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ToHex(Written([&](ValueWriter& w) { w.WriteInteger(c.value); })), c.bytes) << c.value;
  }
}

TEST(ValueWriterTest, TextsAreShortLongOrUtf8) {
  const std::string a255(255, 'a');
  const std::string a256(256, 'a');
  struct Case {
    std::string text;
    std::string bytes;
  };
  // An ASCII text of up to 255 bytes goes as 06 with a one-byte length, and a longer one goes as
  // 0C with a four-byte length. The non-ASCII texts here go as 14 with a four-byte count of their
  // UTF-8 bytes. So é alone gives 14 02 00 00 00 C3 A9, and é with 254 letters, 256 bytes in all,
  // gives the length 00 01 00 00.
  const Case cases[] = {
      {"", Hex("06 00")},
      {"ID", Hex("06 02 49 44")},
      {a255, Hex("06 FF") + a255},
      {a256, Hex("0C 00 01 00 00") + a256},
      {"é", Hex("14 02 00 00 00 C3 A9")},
      {"€\u0081", Hex("14 05 00 00 00 E2 82 AC C2 81")},
      {"😀", Hex("14 04 00 00 00 F0 9F 98 80")},
      {"é" + std::string(254, 'a'), Hex("14 00 01 00 00 C3 A9") + std::string(254, 'a')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Written([&](ValueWriter& w) { w.WriteText(c.text); }), c.bytes) << c.text;
  }
}

TEST(ValueWriterTest, BooleansListsNumbersAndSignature) {
  std::string bytes = Written([](ValueWriter& w) {
    w.WriteSignature();
    w.WriteListBegin();
    w.WriteBoolean(true);
    w.WriteBoolean(false);
    w.WriteNumber(1.0);
    w.WriteNumber(0.5);
    w.WriteNumber(0.0);
    w.WriteCurrency(10000);
    w.WriteListEnd();
  });
  // Booleans are 09 for true and 08 for false. Numbers take tag 05 and ten bytes, and 1.0 and 0.5
  // differ only in the last but one byte. The currency 10000 comes out with the same bytes as the
  // number 1.0, and the final 00 closes the list that 01 opened.
  EXPECT_EQ(ToHex(bytes),
            "54 50 46 30 01 09 08"
            " 05 00 00 00 00 00 00 00 80 FF 3F"
            " 05 00 00 00 00 00 00 00 80 FE 3F"
            " 05 00 00 00 00 00 00 00 00 00 00"
            " 05 00 00 00 00 00 00 00 80 FF 3F 00");
}

struct Column {
  std::string_view name;
  FieldType type;
  int size;
  bool required;
};

// Writes the ten values of one column in the order the card file holds them: the name twice, the
// type's name, the size, an empty text, the display width derived from type and size, the required
// flag, a false flag, the data kind's name and another empty text. The byte comparison below fails
// if any of them moves.
void WriteColumn(ValueWriter& writer, const Column& column) {
  writer.WriteText(column.name);
  writer.WriteText(FileTypeName(column.type));
  writer.WriteInteger(column.size);
  writer.WriteText(column.name);
  writer.WriteText("");
  writer.WriteInteger(DefaultDisplayWidth(column.type, column.size));
  writer.WriteBoolean(column.required);
  writer.WriteBoolean(false);
  writer.WriteText(FieldKindName(FieldKind::fkData));
  writer.WriteText("");
}

TEST(ValueWriterTest, WritesTheOneCardFileByteForByte) {
  const Column columns[] = {{"ID", FieldType::ftAutoInc, 0, true},
                            {"NAME", FieldType::ftString, 50, true},
                            {"TEXT", FieldType::ftMemo, 0, false},
                            {"DATE_CREATED", FieldType::ftDateTime, 0, true}};
  std::string bytes = Written([&](ValueWriter& w) {
    w.WriteSignature();
    w.WriteInteger(251);
    w.WriteListBegin();
    for (const Column& column : columns) WriteColumn(w, column);
    w.WriteListEnd();
    w.WriteListBegin();
    w.WriteListEnd();
    w.WriteListBegin();
    w.WriteInteger(4);
    // After the count 4, each column's FieldType goes as its integer value, in column order.
    for (const Column& column : columns) w.WriteInteger(static_cast<int32_t>(column.type));
    w.WriteListEnd();
    w.WriteListBegin();
    w.WriteListBegin();
    // The row list holds a 1, then for each of the four fields a false boolean followed by that
    // field's value: ID, NAME, TEXT, and the creation date written as a number.
    w.WriteInteger(1);
    for (int i = 0; i < 4; ++i) {
      w.WriteBoolean(false);
      if (i == 0) w.WriteInteger(1);
      if (i == 1) w.WriteText("Groceries");
      if (i == 2) w.WriteText("Milk, bread");
      if (i == 3) w.WriteNumber(40137.604166666664);
    }
    w.WriteListEnd();
    w.WriteListEnd();
  });
  EXPECT_EQ(bytes.size(), 227u);
  EXPECT_EQ(ToHex(bytes), ToHex(Hex(testing::kOneCardFile)));
}

// The buffer decides only when bytes reach the stream, never which bytes.
TEST(ValueWriterTest, BufferSizeDoesNotChangeTheBytes) {
  auto write = [](ValueWriter& w) {
    for (int i = 0; i < 300; ++i) {
      w.WriteInteger(i * 1000);
      w.WriteText(std::string(static_cast<size_t>(i), static_cast<char>('a' + i % 26)));
      w.WriteNumber(i / 7.0);
    }
    w.WriteText(std::string(40000, 'z'));
    w.WriteText(std::string(40000, '\xE9'));
  };
  std::string expected = Written(write);
  // Sizes 1 and 16 force flushes inside almost every value, and 17 shifts where those flushes
  // fall. 4096 is smaller than each of the two 40000-byte texts at the end.
  for (size_t buffer_size : {size_t{1}, size_t{16}, size_t{17}, size_t{4096}}) {
    EXPECT_EQ(Written(write, buffer_size), expected) << buffer_size;
  }
}

TEST(ValueWriterTest, KeepsValuesUntilFlushOrAFullBuffer) {
  MemoryStream stream;
  ValueWriter writer(stream, 16);
  // Each text takes 12 bytes: 06, the length 0A and ten characters. The first fits the 16-byte
  // buffer. The second brings the total to 24, so the writer hands a full 16 bytes to the stream
  // and keeps the other 8 until Flush.
  writer.WriteText("0123456789");
  EXPECT_EQ(stream.Size(), 0);
  writer.WriteText("abcdefghij");
  EXPECT_EQ(stream.Size(), 16);
  writer.Flush();
  EXPECT_EQ(stream.Bytes(), Hex("06 0A") + "0123456789" + Hex("06 0A") + "abcdefghij");
}

TEST(ValueWriterTest, ReportsWhatTheStreamRefuses) {
  // Writes to /dev/full fail with "no space left on device", so the first flush of the buffered
  // integer fails.
  FileStream full("/dev/full", FileStream::Mode::kCreate);
  ValueWriter writer(full, 16);
  writer.WriteInteger(1);
  const std::string refused = "Stream write error\nNo space left on device";
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EWriteError, writer.Flush()), refused);
  EXPECT_NO_THROW(writer.Flush());  // the refused bytes are not offered twice
  // A 100-byte text does not fit a 16-byte buffer, so writing it reaches the stream at once and
  // reports the same refusal without any Flush.
  EXPECT_EQ(NOTAVO_MESSAGE_OF(EWriteError, writer.WriteText(std::string(100, 'a'))), refused);
}

}  // namespace
}  // namespace notavo
