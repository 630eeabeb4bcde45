#include "cli/json_text.h"

#include <algorithm>

#include "cli/cli_errors.h"
#include "text/utf8.h"

namespace notavo::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// How long the UTF-8 sequence a lead byte starts claims to be; 1 for any
// other byte.
size_t ClaimedLength(unsigned char lead) {
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 1;
}

// Where the bytes stop holding whole sequences: a sequence cut at the end of
// a piece is checked once the next piece has brought the rest of it.
size_t WholeSequencesEnd(std::string_view bytes) {
  for (size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
    const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
    if ((byte & 0xC0) == 0x80) continue;  // a continuation byte
    return ClaimedLength(byte) > back ? bytes.size() - back : bytes.size();
  }
  return bytes.size();
}

}  // namespace

JsonText::JsonText(ReadPiece read) : read_(std::move(read)) {
  ReadNextPiece();
  SkipByteOrderMark();
  CheckUtf8();
}

bool JsonText::ReadUpTo(size_t at) {
  while (at >= base_ + window_.size() && !ended_) {
    ReadNextPiece();
    CheckUtf8();
  }
  return at < base_ + window_.size();
}

std::string_view JsonText::Part(size_t from, size_t to) const {
  return std::string_view(window_).substr(from - base_, to - from);
}

size_t JsonText::Size() {
  while (!ended_) Has(base_ + window_.size());
  return base_ + window_.size();
}

// Bytes not yet checked stay: the check goes on from them.
void JsonText::LetGoBefore(size_t before) {
  before = std::min(before, checked_);
  CountLinesBefore(before);
  window_.erase(0, before - base_);
  base_ = before;
}

void JsonText::CountLinesBefore(size_t at) {
  for (; counted_ < at; ++counted_) {
    if ((*this)[counted_] == '\n') {
      ++line_;
      line_start_ = counted_ + 1;
    }
  }
}

size_t JsonText::LineOf(size_t at) const {
  const std::string_view counted = Part(counted_, at);
  return line_ + static_cast<size_t>(std::count(counted.begin(), counted.end(), '\n'));
}

size_t JsonText::ColumnOf(size_t at) const {
  const std::string_view counted = Part(counted_, at);
  const size_t last_break = counted.rfind('\n');
  const size_t start = last_break == std::string_view::npos ? line_start_ : counted_ + last_break + 1;
  return at - start + 1;
}

void JsonText::ReadToEnd() {
  while (!ended_) {
    Release(checked_);
    Has(base_ + window_.size());
  }
}

void JsonText::ReadNextPiece() {
  const size_t had = window_.size();
  window_.resize(had + kPiece);
  window_.resize(had + ReadInto(window_.data() + had));
}

// A piece shorter than asked for is the input's end; so is a read that
// fails, whose failure is the one reported.
size_t JsonText::ReadInto(char* into) {
  ended_ = true;
  const size_t taken = read_(into, kPiece);
  ended_ = taken < kPiece;
  return taken;
}

void JsonText::SkipByteOrderMark() {
  if (std::string_view(window_).starts_with(kByteOrderMark)) window_.erase(0, kByteOrderMark.size());
}

void JsonText::CheckUtf8() {
  std::string_view unchecked = std::string_view(window_).substr(checked_ - base_);
  if (!ended_) unchecked = unchecked.substr(0, WholeSequencesEnd(unchecked));
  if (!IsValidUtf8(unchecked)) FailNotUtf8();
  checked_ += unchecked.size();
}

void JsonText::FailNotUtf8() {
  std::string rest(kPiece, '\0');
  while (!ended_) ReadInto(rest.data());
  throw CommandError("Invalid JSON at line 1, column 1: the text is not valid UTF-8.");
}

}  // namespace notavo::cli
