#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "storage/value_tag.h"
#include "text/value_characters.h"

namespace notavo {

class ByteStream;
struct ExtendedFloat;

// Reads the tagged values of the data file (layout in value_writer.h), more
// leniently than the writer writes them:
// - an integer may come as 02, 03 or 04 whatever its size;
// - a number may come as 05, or as an integer (02, 03, 04, 13);
// - a boolean is any one byte: 09 is true, every other byte false;
// - a text may come as 06 or 0C (ASCII as it is, any other byte taken as
//   Windows-1252, as older versions wrote it), 14 (UTF-8, each ill-formed
//   part read as U+FFFD, utf8.h) or 12 (UTF-16LE, an unpaired surrogate
//   read as U+FFFD); the text read is always valid UTF-8 except for 06 and
//   0C, which carry no ill-formed text.
//
// Failures raise EReadError: "Stream read error" when the bytes end before a
// value does, "Invalid property value" when a tag does not fit the value
// asked for, "Invalid stream format" when the signature is wrong. Reading
// stops making sense after a failure.
//
// The stream is read in blocks of the buffer size; bytes past the last value
// asked for may be taken into the buffer but are never interpreted.
class ValueReader {
 public:
  static constexpr size_t BufferSize = 16384;

  explicit ValueReader(ByteStream& stream, size_t buffer_size = BufferSize);
  ValueReader(const ValueReader&) = delete;
  ValueReader& operator=(const ValueReader&) = delete;

  void ReadSignature();

  // The tag of the next value, without consuming it.
  ValueTag PeekTag();
  // True when the next value is an end of list, which stays unread.
  bool EndOfList() { return PeekTag() == ValueTag::kEndOfList; }

  void ReadListBegin();
  void ReadListEnd();
  int32_t ReadInteger();
  bool ReadBoolean();
  double ReadNumber();

  // A Currency or BCD amount as its count of ten-thousandths (extended_float.h).
  // A number that is no such count (NaN, infinite, out of range) is an
  // invalid property value.
  int64_t ReadCurrency();

  // The text in UTF-8. The view stays valid until the next call on the
  // reader; it points into the reader's buffer whenever it can, so a caller
  // that stores the text copies it once.
  std::string_view ReadTextView();
  // What the characters of the text the last ReadTextView gave are, as far
  // as reading it told: kUnknown where it did not look (a text converted
  // from another encoding).
  ValueCharacters LastTextCharacters() const { return last_text_characters_; }
  // The text as a string of its own; a long text is not copied.
  std::string ReadText();

  // The stream position just after the last value read.
  int64_t Position() const;

 private:
  ValueTag TakeTag();
  const char* Take(size_t size);
  void Refill(size_t size);
  std::string_view TakeText(uint64_t size);
  // The UTF-8 of a Windows-1252 text.
  std::string_view Windows1252Text(std::string_view text);
  ExtendedFloat ReadExtended();
  // The integer after `tag`, or nothing when the tag is not an integer's.
  std::optional<int64_t> IntegerAfter(ValueTag tag);

  ByteStream& stream_;
  std::vector<char> buffer_;
  size_t begin_ = 0;  // the unread bytes are buffer_[begin_, end_)
  size_t end_ = 0;
  int64_t stream_position_;  // of buffer_[end_]
  std::string long_text_;
  std::string converted_text_;
  ValueCharacters last_text_characters_ = ValueCharacters::kUnknown;
};

}  // namespace notavo
