#pragma once

#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "cli/csv.h"

namespace notavo::cli {

// The text of a JSON input as it comes in pieces, for a reader that walks it
// once from the front: it holds a window of the text from the earliest place
// the reader may still look at, and places are counted in the whole text,
// from after a byte order mark, which is skipped. The text is checked to be
// UTF-8 as it comes in; where it is not, the rest of the input is read (a
// read error is raised as it comes) and CommandError "Invalid JSON at line 1,
// column 1: the text is not valid UTF-8." is raised, as for a text read whole
// and checked before it was parsed.
class JsonText {
 public:
  explicit JsonText(ReadPiece read);

  // Whether the text goes on to the place, reading as far as needed.
  bool Has(size_t at) { return at - base_ < window_.size() || ReadUpTo(at); }
  // The byte at a place the text has and Release has not let go of.
  char operator[](size_t at) const { return window_[at - base_]; }
  // The bytes of [from, to), all of them had and not let go of.
  std::string_view Part(size_t from, size_t to) const;
  // The bytes had from a place not let go of on; more may follow.
  std::string_view From(size_t at) const { return std::string_view(window_).substr(at - base_); }
  // The size of the whole text, read to its end.
  size_t Size();
  // Nothing before the place will be asked for again. The window is emptied
  // of what went before only once that is most of it, so that a byte is
  // moved a few times at the most.
  void Release(size_t before) {
    if (before - base_ >= kPiece && before - base_ >= window_.size() / 2) LetGoBefore(before);
  }
  // The line and column (from 1, the column in bytes) of a place not let go of.
  size_t LineOf(size_t at) const;
  size_t ColumnOf(size_t at) const;
  // Reads and checks the rest of the input, keeping none of it; for a reader
  // that failed, so that a read error or text that is no UTF-8 further on is
  // raised before its failure, as when the text was read whole first.
  void ReadToEnd();

  // The bytes from a place to the end of the text, one at a time, for the
  // JSON library; the text must outlive it.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char*;
    using reference = char;

    Iterator() = default;  // the end
    Iterator(JsonText& text, size_t at) : text_(&text), at_(at) {}
    char operator*() const { return (*text_)[at_]; }
    Iterator& operator++() {
      ++at_;
      return *this;
    }
    Iterator operator++(int) {
      Iterator before = *this;
      ++at_;
      return before;
    }
    // Only against the end: whether the text ends here.
    bool operator==(const Iterator& end) const {
      return end.text_ == nullptr && (text_ == nullptr || !text_->Has(at_));
    }

   private:
    JsonText* text_ = nullptr;
    size_t at_ = 0;
  };

 private:
  static constexpr size_t kPiece = size_t{64} << 10;

  bool ReadUpTo(size_t at);
  void LetGoBefore(size_t before);
  void ReadNextPiece();
  size_t ReadInto(char* into);
  void SkipByteOrderMark();
  void CheckUtf8();
  [[noreturn]] void FailNotUtf8();
  void CountLinesBefore(size_t at);

  ReadPiece read_;
  std::string window_;
  size_t base_ = 0;       // the place of window_'s first byte
  size_t checked_ = 0;    // the place up to which the text is known to be UTF-8
  bool ended_ = false;
  size_t line_ = 1;       // the line at counted_, and the place it starts
  size_t line_start_ = 0;
  size_t counted_ = 0;
};

}  // namespace notavo::cli
