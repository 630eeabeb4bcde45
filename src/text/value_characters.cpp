#include "text/value_characters.h"

#include "text/characters_by_block.h"
#include "text/search_form.h"
#include "text/utf8.h"

namespace notavo {

namespace {

// What a character tells of a value it stands in, as bits.
enum CharacterTraits : uint8_t { kLeavesAsciiAlone = 1, kKeepsToItself = 2 };
constexpr uint8_t kEveryTrait = kLeavesAsciiAlone | kKeepsToItself;

uint8_t TraitsOf(char32_t c, const SearchFormsKeptToThemselves& kept) {
  if (c < 0x80) return kEveryTrait;  // ASCII changes neither
  return (LeavesAsciiAlone(c) ? kLeavesAsciiAlone : 0) | (kept.Of(c) != 0 ? kKeepsToItself : 0);
}

uint8_t WorkOutTraits(char32_t c) {
  return TraitsOf(c, SearchFormsKeptToThemselves::Table());
}

// The traits of the first 64K characters, a block at a time when first
// asked for: the first search after a load, or the load itself, asks them of
// every character of every value beyond ASCII.
const CharactersByBlock<uint8_t>& TraitsOfFirst64K() {
  static const CharactersByBlock<uint8_t> traits(WorkOutTraits);
  return traits;
}

ValueCharacters CharactersWithTraits(uint8_t traits) {
  switch (traits) {
    case kEveryTrait:
      return ValueCharacters::kKeptToThemselvesLeavingAsciiAlone;
    case kKeepsToItself:
      return ValueCharacters::kKeptToThemselves;
    case kLeavesAsciiAlone:
      return ValueCharacters::kLeaveAsciiAlone;
    default:
      return ValueCharacters::kNeedFullRule;
  }
}

// Whether the U+FFFD that the character from `start` to `end` decoded to is
// written out in the text rather than standing for an ill-formed part.
bool IsWrittenReplacement(std::string_view text, size_t start, size_t end) {
  return text.substr(start, end - start) == "\xEF\xBF\xBD";
}

// The traits every character beyond ASCII shares, and whether there is one.
struct Shared {
  uint8_t traits = kEveryTrait;
  bool beyond_ascii = false;
};

enum class Validation { kNone, kRequired };

// Nothing when validation is required and the text is not valid UTF-8.
std::optional<Shared> SharedTraits(std::string_view text, Validation validation) {
  const CharactersByBlock<uint8_t>& first_64k = TraitsOfFirst64K();
  const SearchFormsKeptToThemselves& kept = SearchFormsKeptToThemselves::Table();
  Shared shared;
  for (size_t position = 0; position < text.size();) {
    if (static_cast<unsigned char>(text[position]) < 0x80) {
      position = SkipAscii(text, position);
      continue;
    }
    shared.beyond_ascii = true;
    // Stepped on a copy, so that the position itself stays in a register.
    size_t after = position;
    const char32_t c = NextCharacter(text, after);
    if (validation == Validation::kRequired && c == kReplacementCharacter &&
        !IsWrittenReplacement(text, position, after))
      return std::nullopt;
    position = after;
    shared.traits &= c < CharactersByBlock<uint8_t>::kCovered ? first_64k.Of(c) : TraitsOf(c, kept);
    if (shared.traits == 0 && validation == Validation::kNone) break;
  }
  return shared;
}

ValueCharacters CharactersOfShared(const Shared& shared) {
  return shared.beyond_ascii ? CharactersWithTraits(shared.traits) : ValueCharacters::kAscii;
}

}  // namespace

ValueCharacters CharactersOf(std::string_view value) {
  return CharactersOfShared(*SharedTraits(value, Validation::kNone));
}

std::optional<ValueCharacters> CharactersOfValidUtf8(std::string_view text) {
  const std::optional<Shared> shared = SharedTraits(text, Validation::kRequired);
  if (!shared) return std::nullopt;
  return CharactersOfShared(*shared);
}

}  // namespace notavo
