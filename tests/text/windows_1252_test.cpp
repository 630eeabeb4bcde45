#include "text/windows_1252.h"

#include <gtest/gtest.h>
#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <memory>

#include "test_support.h"

namespace notavo {
namespace {

using testing::Hex;

std::string AllBytes() {
  std::string bytes;
  for (int byte = 0; byte < 256; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

std::string Utf8Of(UChar32 code_point) {
  char utf8[U8_MAX_LENGTH];
  int32_t length = 0;
  U8_APPEND_UNSAFE(utf8, length, code_point);
  return std::string(utf8, length);
}

// ICU's Windows-1252 table is an independent statement of the code page,
// undefined bytes mapped to the C1 controls of the same number.
TEST(Windows1252Test, EveryByteConvertsAsIcuMapsIt) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<UConverter, void (*)(UConverter*)> converter(ucnv_open("windows-1252", &status),
                                                               ucnv_close);
  for (int byte = 0; byte < 256; ++byte) {
    char input = static_cast<char>(byte);
    UChar unit;
    status = U_ZERO_ERROR;
    ASSERT_EQ(ucnv_toUChars(converter.get(), &unit, 1, &input, 1, &status), 1);
    EXPECT_EQ(Windows1252ToUtf8(std::string(1, input)), Utf8Of(unit)) << "byte " << byte;
  }
}

TEST(Windows1252Test, AllBytesSurviveTheRoundTrip) {
  std::string bytes = AllBytes();
  std::string utf8 = Windows1252ToUtf8(bytes);
  EXPECT_EQ(Utf8ToWindows1252(utf8), bytes);
}

// Each code point maps to the one byte that stands for it, or to '?'.
TEST(Windows1252Test, EveryOtherCodePointBecomesAQuestionMark) {
  std::u32string byte_to_code_point;
  for (int byte = 0; byte < 256; ++byte) {
    std::string utf8 = Windows1252ToUtf8(std::string(1, static_cast<char>(byte)));
    int32_t offset = 0;
    UChar32 code_point;
    U8_NEXT(utf8.data(), offset, static_cast<int32_t>(utf8.size()), code_point);
    byte_to_code_point += static_cast<char32_t>(code_point);
  }
  for (UChar32 code_point = 0; code_point <= 0x10FFFF; ++code_point) {
    if (code_point >= 0xD800 && code_point <= 0xDFFF) continue;
    size_t byte = byte_to_code_point.find(static_cast<char32_t>(code_point));
    std::string expected(1, byte == std::u32string::npos ? '?' : static_cast<char>(byte));
    ASSERT_EQ(Utf8ToWindows1252(Utf8Of(code_point)), expected) << std::hex << code_point;
  }
}

TEST(Windows1252Test, MalformedUtf8BecomesOneQuestionMarkPerIllFormedPart) {
  struct Case {
    std::string utf8;
    std::string expected;
  };
  const Case cases[] = {
      {Hex("80"), "?"},                          // stray continuation byte
      {"a" + Hex("C3"), "a?"},                   // cut at the end
      {Hex("C3") + "(", "?("},                   // cut by an ASCII byte, which survives
      {Hex("E2 82") + "A", "?A"},                // a cut three-byte form counts once
      {Hex("C0 AF"), "??"},                      // overlong form
      {Hex("E0 80 AF"), "???"},                  // overlong three-byte form
      {Hex("ED A0 80"), "???"},                  // encoded surrogate
      {Hex("F4 90 80 80"), "????"},              // above U+10FFFF
      {Hex("F5 FF FE"), "???"},                  // bytes that never occur
      {Hex("F0 9F 98 80"), "?"},                 // well formed, but not in the code page
      {Hex("C3 A9 FF C3 A9"), Hex("E9 3F E9")},  // recovery after the bad byte
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Utf8ToWindows1252(c.utf8), c.expected) << testing::ToHex(c.utf8);
  }
}

TEST(Windows1252Test, AppendingKeepsWhatIsThere) {
  std::string out = "x";
  AppendWindows1252AsUtf8(Hex("E9"), out);
  AppendUtf8AsWindows1252(Hex("C3 A9"), out);
  EXPECT_EQ(out, "x" + Hex("C3 A9 E9"));
}

}  // namespace
}  // namespace notavo
