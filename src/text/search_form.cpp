#include "text/search_form.h"

#include <unicode/bytestream.h>
#include <unicode/casemap.h>
#include <unicode/edits.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unorm2.h>

#include <optional>
#include <vector>

#include "text/character_rules.h"
#include "text/utf8.h"

namespace notavo {

struct SearchFormOrigin::Changes {
  icu::Edits edits;
  size_t text_size = 0;
};

namespace {

constexpr char32_t kZeroWidthJoiner = 0x200D;

const icu::Normalizer2& Decomposition() {
  UErrorCode error = U_ZERO_ERROR;
  static const icu::Normalizer2* const normalizer = icu::Normalizer2::getNFDInstance(error);
  return *normalizer;
}

const icu::Normalizer2& Composition() {
  UErrorCode error = U_ZERO_ERROR;
  static const icu::Normalizer2* const normalizer = icu::Normalizer2::getNFCInstance(error);
  return *normalizer;
}

bool IsNormalized(const icu::Normalizer2& normalizer, std::string_view text) {
  UErrorCode error = U_ZERO_ERROR;
  const bool normalized =
      normalizer.isNormalizedUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())),
                                  error);
  return U_SUCCESS(error) && normalized;
}

// The steps to the search form, each from UTF-8 to UTF-8, recording what it
// changed when asked: decomposing first lets the case folding see the letters
// inside precomposed ones (as Unicode's canonical caseless match requires),
// and composing last gives one spelling of what is left.
void Decompose(icu::StringPiece text, icu::ByteSink& sink, icu::Edits* edits, UErrorCode& error) {
  Decomposition().normalizeUTF8(0, text, sink, edits, error);
}
void FoldCase(icu::StringPiece text, icu::ByteSink& sink, icu::Edits* edits, UErrorCode& error) {
  icu::CaseMap::utf8Fold(U_FOLD_CASE_DEFAULT, text, sink, edits, error);
}
void Compose(icu::StringPiece text, icu::ByteSink& sink, icu::Edits* edits, UErrorCode& error) {
  Composition().normalizeUTF8(0, text, sink, edits, error);
}

using Step = void (*)(icu::StringPiece, icu::ByteSink&, icu::Edits*, UErrorCode&);

// Applies the step to the text. With `origin`, the edits of all steps so far
// are kept in it, merged. A step ICU cannot take leaves the text as it was,
// so that a search never fails on a value.
void ApplyStep(Step step, std::string& text, std::optional<icu::Edits>& origin) {
  std::string result;
  result.reserve(text.size() + text.size() / 4);
  icu::StringByteSink<std::string> sink(&result);
  icu::Edits edits;
  UErrorCode error = U_ZERO_ERROR;
  step(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())), sink,
       origin ? &edits : nullptr, error);
  if (U_FAILURE(error)) return;
  text.swap(result);
  if (!origin) return;
  icu::Edits merged;
  merged.mergeAndAppend(*origin, edits, error);
  if (U_SUCCESS(error)) *origin = std::move(merged);
}

bool HoldsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x80) return true;
  }
  return false;
}

std::string LowerAsciiText(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) c = LowerAscii(c);
  return lower;
}

std::string ToSearchFormRecording(std::string_view text, std::optional<icu::Edits>& origin) {
  if (IsAscii(text)) return LowerAsciiText(text);
  std::string form(text);
  if (origin) origin->addUnchanged(static_cast<int32_t>(text.size()));
  if (!IsNormalized(Decomposition(), form)) ApplyStep(Decompose, form, origin);
  ApplyStep(FoldCase, form, origin);
  if (!IsNormalized(Composition(), form)) ApplyStep(Compose, form, origin);
  return form;
}

// The piece of the search form (one change, or a run of unchanged bytes)
// that holds the offset; none at or past the form's end.
std::optional<icu::Edits::Iterator> PieceAt(const icu::Edits& edits, size_t offset) {
  UErrorCode error = U_ZERO_ERROR;
  icu::Edits::Iterator piece = edits.getFineIterator();
  if (!piece.findDestinationIndex(static_cast<int32_t>(offset), error) || U_FAILURE(error))
    return std::nullopt;
  return piece;
}

}  // namespace

SearchFormOrigin::SearchFormOrigin() = default;
SearchFormOrigin::~SearchFormOrigin() = default;
SearchFormOrigin::SearchFormOrigin(SearchFormOrigin&&) noexcept = default;
SearchFormOrigin& SearchFormOrigin::operator=(SearchFormOrigin&&) noexcept = default;

size_t SearchFormOrigin::StartInText(size_t offset) const {
  if (!changes_) return offset;
  const std::optional<icu::Edits::Iterator> piece = PieceAt(changes_->edits, offset);
  if (!piece) return changes_->text_size;
  if (piece->hasChange()) return static_cast<size_t>(piece->sourceIndex());
  return static_cast<size_t>(piece->sourceIndex()) + offset -
         static_cast<size_t>(piece->destinationIndex());
}

size_t SearchFormOrigin::EndInText(size_t end) const {
  if (!changes_) return end;
  const std::optional<icu::Edits::Iterator> piece = PieceAt(changes_->edits, end);
  if (!piece) return changes_->text_size;
  const auto piece_start = static_cast<size_t>(piece->destinationIndex());
  if (piece->hasChange() && piece_start < end)
    return static_cast<size_t>(piece->sourceIndex() + piece->oldLength());
  return static_cast<size_t>(piece->sourceIndex()) + end - piece_start;
}

std::string ToSearchForm(std::string_view text) {
  std::optional<icu::Edits> no_origin;
  return ToSearchFormRecording(text, no_origin);
}

std::string ToSearchForm(std::string_view text, SearchFormOrigin& origin) {
  std::optional<icu::Edits> edits;
  if (!IsAscii(text)) edits.emplace();
  std::string form = ToSearchFormRecording(text, edits);
  origin.changes_.reset();
  if (edits) {
    origin.changes_ = std::make_unique<SearchFormOrigin::Changes>();
    origin.changes_->edits = std::move(*edits);
    origin.changes_->text_size = text.size();
  }
  return form;
}

namespace {

bool WorkOutLeavesAsciiAlone(char32_t c) {
  if (c < 0x80 || (c >= 0xD800 && c <= 0xDFFF)) return false;
  std::string character;
  AppendCodePoint(c, character);
  const std::u32string joined = {U'a', c};
  return !HoldsAscii(ToSearchForm(character)) &&
         Composition().hasBoundaryBefore(static_cast<UChar32>(c)) && StartsSeenCharacter(joined, 1);
}

}  // namespace

bool LeavesAsciiAlone(char32_t c) {
  // Worked out for the first 64K characters by the search form itself.
  static const CharactersByBlock<bool> alone(WorkOutLeavesAsciiAlone);
  if (c < 0x80) return false;
  if (c < CharactersByBlock<bool>::kCovered) return alone.Of(c);
  // Beyond, no character folds or decomposes to ASCII; only the marks,
  // skin tones and tags that join the one before need the long way.
  const std::u32string joined = {U'a', c};
  return StartsSeenCharacter(joined, 1);
}

namespace {

char32_t FirstCharacter(std::string_view text) {
  size_t position = 0;
  return text.empty() ? 0 : NextCharacter(text, position);
}

// Whether the character's search form is its own wherever it stands: its
// decomposition starts with a character that canonical ordering never moves
// past the one before, and its folded decomposition with one that
// composition never joins to the one before, so the steps to the search form
// take a text of such characters one character at a time.
bool KeepsToItself(char32_t c) {
  std::string text;
  AppendCodePoint(c, text);
  std::optional<icu::Edits> no_origin;
  ApplyStep(Decompose, text, no_origin);
  if (u_getCombiningClass(static_cast<UChar32>(FirstCharacter(text))) != 0) return false;
  ApplyStep(FoldCase, text, no_origin);
  const auto first = static_cast<UChar32>(FirstCharacter(text));
  return u_getCombiningClass(first) == 0 &&
         u_getIntPropertyValue(first, UCHAR_NFC_QUICK_CHECK) == UNORM_YES;
}

char32_t WorkOutFormKeptToItself(char32_t c) {
  if (c == 0 || (c >= 0xD800 && c <= 0xDFFF) || !KeepsToItself(c)) return 0;
  std::string character;
  AppendCodePoint(c, character);
  const std::string form = ToSearchForm(character);
  size_t position = 0;
  const char32_t folded = NextCharacter(form, position);
  return position == form.size() ? folded : 0;
}

}  // namespace

const SearchFormsKeptToThemselves& SearchFormsKeptToThemselves::Table() {
  static const SearchFormsKeptToThemselves table;
  return table;
}

SearchFormsKeptToThemselves::SearchFormsKeptToThemselves() : forms_(WorkOutFormKeptToItself) {}

bool StartsSeenCharacter(std::u32string_view text, size_t position) {
  if (position == 0 || position >= text.size()) return true;
  if (text[position - 1] == kZeroWidthJoiner) return false;
  const char32_t c = text[position];
  if (c < 0x300) return true;
  if (c == kZeroWidthJoiner) return false;
  // Skin tones and the tags of flags change the emoji before them.
  if ((c >= 0x1F3FB && c <= 0x1F3FF) || (c >= 0xE0020 && c <= 0xE007F)) return false;
  switch (u_charType(static_cast<UChar32>(c))) {
    case U_NON_SPACING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_ENCLOSING_MARK:
      return false;
    default:
      return true;
  }
}

}  // namespace notavo
