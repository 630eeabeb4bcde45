#include "query/search_pattern.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <utility>

#include "query/mask_matcher.h"
#include "query/query_errors.h"
#include "text/ascii_folded_finder.h"
#include "text/character_rules.h"
#include "text/search_form.h"
#include "text/utf8.h"

namespace notavo {

struct SearchPattern::State {
  enum class Kind : uint8_t { kLiteral, kAnyCharacter, kSet };
  Kind kind = Kind::kLiteral;
  std::u32string literal;                                   // in search form
  std::vector<std::pair<char32_t, char32_t>> members;       // a set's ranges, in search form
  bool negated = false;

  bool SetAccepts(char32_t c) const {
    bool member = false;
    for (const auto& [first, last] : members) member = member || (first <= c && c <= last);
    return member != negated;
  }
};

namespace {

using State = SearchPattern::State;
using Run = SearchPattern::Run;
constexpr size_t kNone = std::u32string_view::npos;

void DecodeInto(std::string_view text, std::u32string& characters) {
  characters.clear();
  for (size_t position = 0; position < text.size();) characters += NextCharacter(text, position);
}

std::u32string Characters(std::string_view text) {
  std::u32string characters;
  DecodeInto(text, characters);
  return characters;
}

State Literal(std::string_view text) {
  return State{State::Kind::kLiteral, Characters(ToSearchForm(text)), {}, false};
}

// The set whose '[' ends before `position`, when a ']' closes it after at
// least one member; `position` then moves past the ']'. A '-' between two
// members makes a range; first or last it is a member.
std::optional<State> ReadSet(std::string_view text, size_t& position) {
  size_t body = position;
  const bool negated = body < text.size() && text[body] == '!';
  if (negated) ++body;
  if (body >= text.size()) return std::nullopt;
  // The first member may be a ']'; no byte of a longer character is one.
  const size_t close = text.find(']', body + 1);
  if (close == std::string_view::npos) return std::nullopt;
  State set{State::Kind::kSet, {}, {}, negated};
  const std::u32string members = Characters(ToSearchForm(text.substr(body, close - body)));
  for (size_t i = 0; i < members.size(); ++i) {
    if (i + 2 < members.size() && members[i + 1] == '-') {
      set.members.emplace_back(members[i], members[i + 2]);
      i += 2;
    } else {
      set.members.emplace_back(members[i], members[i]);
    }
  }
  position = close + 1;
  return set;
}

size_t NextSeenCharacter(std::u32string_view value, size_t position) {
  ++position;
  while (position < value.size() && !StartsSeenCharacter(value, position)) ++position;
  return position;
}

// Where the run's match that starts at `position` (the start of a seen
// character) ends, or kNone. Each state takes whole seen characters, so a
// run that starts further on also ends further on.
size_t RunEndAt(const Run& run, std::u32string_view value, size_t position) {
  for (const State& state : run) {
    if (state.kind == State::Kind::kLiteral) {
      if (value.substr(position, state.literal.size()) != state.literal) return kNone;
      position += state.literal.size();
      if (!StartsSeenCharacter(value, position)) return kNone;
      continue;
    }
    if (position >= value.size()) return kNone;
    if (state.kind == State::Kind::kSet && !state.SetAccepts(value[position])) return kNone;
    position = NextSeenCharacter(value, position);
  }
  return position;
}

struct Match {
  size_t start = 0;
  size_t end = 0;
};

std::optional<Match> FindRun(const Run& run, std::u32string_view value, size_t from) {
  const State& first = run.front();
  for (size_t position = from; position < value.size(); ++position) {
    if (first.kind == State::Kind::kLiteral) {
      position = value.find(first.literal, position);
      if (position == kNone) return std::nullopt;
    }
    if (!StartsSeenCharacter(value, position)) continue;
    const size_t end = RunEndAt(run, value, position);
    if (end != kNone) return Match{position, end};
  }
  return std::nullopt;
}

// The leftmost place of each run after the one before is never worse than
// another: it leaves the most room for the runs after it.
std::optional<Match> FindMatch(const std::vector<Run>& runs, std::u32string_view value,
                               size_t from) {
  std::optional<Match> match;
  size_t position = from;
  for (const Run& run : runs) {
    const std::optional<Match> found = FindRun(run, value, position);
    if (!found) return std::nullopt;
    if (!match) match = Match{found->start, found->end};
    match->end = found->end;
    position = found->end;
  }
  return match;
}

// Every character that keeps to itself with the search form `c`, in UTF-8,
// when `c` is beyond ASCII; none for ASCII, which other ways serve.
std::vector<AsciiFoldedFinder> SpellingsOf(char32_t c) {
  std::vector<AsciiFoldedFinder> spellings;
  if (c < 0x80) return spellings;
  const SearchFormsKeptToThemselves& kept = SearchFormsKeptToThemselves::Table();
  for (char32_t each = 0x80; each < 0x10000; ++each) {
    if (kept.Of(each) != c) continue;
    std::string spelling;
    AppendCodePoint(each, spelling);
    spellings.emplace_back(spelling);
  }
  return spellings;
}

// Where the first of the spellings stands in the value; npos for none.
size_t FirstOf(const std::vector<AsciiFoldedFinder>& spellings, std::string_view value) {
  size_t first = std::string_view::npos;
  for (const AsciiFoldedFinder& spelling : spellings) {
    first = std::min(first, spelling.FindIn(value.substr(0, first)));
  }
  return first;
}

// The start of the character before the one at `position` (UTF-8 is read
// back over its continuation bytes).
size_t StartOfCharacterBefore(std::string_view value, size_t position) {
  if (position == 0) return 0;
  --position;
  while (position > 0 && (static_cast<unsigned char>(value[position]) & 0xC0) == 0x80) --position;
  return position;
}

// The search form of a character of a value whose characters beyond ASCII
// all keep to themselves.
char32_t FormKeptToItself(char32_t c, const SearchFormsKeptToThemselves& kept) {
  return c < 0x80 ? static_cast<char32_t>(LowerAscii(static_cast<char>(c))) : kept.Of(c);
}

bool IsAsciiLiteral(const State& state) {
  if (state.kind == State::Kind::kSet) return false;
  for (const char32_t c : state.literal) {
    if (c == 0 || c >= 0x80) return false;
  }
  return true;
}

// A '?' goes before the stars in front of it, where it means the same and
// the mask matcher keeps it (it drops a '?' right after a '*').
void AppendAnyCharacter(std::string& mask) {
  const size_t stars = mask.size() - (mask.find_last_not_of('*') + 1);
  mask.insert(mask.size() - stars, 1, '?');
}

// The search as a LIKE mask, for values of ASCII alone: the mask matcher's
// a-z folding is the whole search form there.
std::string AsciiMask(const std::vector<Run>& runs) {
  std::string mask;
  for (const Run& run : runs) {
    mask += '*';
    for (const State& state : run) {
      if (state.kind == State::Kind::kAnyCharacter) AppendAnyCharacter(mask);
      for (const char32_t c : state.literal) {
        if (c == '[') {
          mask += "[[]";
        } else {
          mask += static_cast<char>(c);
        }
      }
    }
  }
  mask += '*';
  return mask;
}

}  // namespace

SearchPattern::SearchPattern(std::string_view text) : text_(text) {
  Run run;
  std::string literal;
  auto end_literal = [&] {
    if (!literal.empty()) {
      State state = Literal(literal);
      if (!state.literal.empty()) run.push_back(std::move(state));
    }
    literal.clear();
  };
  auto end_run = [&] {
    end_literal();
    if (!run.empty()) runs_.push_back(std::move(run));
    run.clear();
  };
  for (size_t position = 0; position < text.size();) {
    const size_t start = position;
    const char32_t c = NextCharacter(text, position);
    if (c == '*') {
      has_wildcards_ = true;
      end_run();
    } else if (c == '?') {
      has_wildcards_ = true;
      end_literal();
      run.push_back(State{State::Kind::kAnyCharacter, {}, {}, false});
    } else if (std::optional<State> set; c == '[' && (set = ReadSet(text, position))) {
      has_wildcards_ = true;
      end_literal();
      run.push_back(std::move(*set));
    } else {
      literal.append(text.substr(start, position - start));
    }
  }
  end_run();
  if (runs_.size() > kMaxStarGroups + 1) {
    throw ESearchTextTooComplex("A search text can hold at most " +
                                std::to_string(kMaxStarGroups) +
                                " stars (*) between its other characters.");
  }
  bool ascii = true;
  for (const Run& each : runs_) {
    for (const State& state : each) {
      ascii = ascii && IsAsciiLiteral(state);
      has_non_ascii_letters_ =
          has_non_ascii_letters_ || (state.kind == State::Kind::kLiteral && !IsAsciiLiteral(state));
    }
  }
  if (ascii) ascii_matcher_ = std::make_unique<const MaskMatcher>(AsciiMask(runs_));
  if (ascii && !has_wildcards_ && runs_.size() == 1 && runs_[0].size() == 1) {
    const std::u32string& piece = runs_[0][0].literal;
    ascii_piece_ = std::make_unique<const AsciiFoldedFinder>(std::string(piece.begin(), piece.end()));
  }
  ascii_literals_only_ = ascii && text.find('?') == std::string_view::npos;
  if (!has_wildcards_ && runs_.size() == 1 && runs_[0].size() == 1)
    first_character_spellings_ = SpellingsOf(runs_[0][0].literal.front());
}

SearchPattern::~SearchPattern() = default;

bool SearchPattern::FoundIn(std::string_view value) const {
  ValueCharacters characters = ValueCharacters::kUnknown;
  return FoundIn(value, characters);
}

bool SearchPattern::FoundIn(std::string_view value, ValueCharacters& characters) const {
  if (characters == ValueCharacters::kUnknown) {
    characters = CharactersOf(value);
  }
  switch (characters) {
    case ValueCharacters::kAscii:
      // The search form of ASCII is ASCII: a letter beyond it is never found.
      if (has_non_ascii_letters_) return false;
      if (ascii_matcher_) return FoundAsMask(value);
      break;
    case ValueCharacters::kLeaveAsciiAlone:
      if (ascii_literals_only_) return FoundAsMask(value);
      break;
    case ValueCharacters::kKeptToThemselvesLeavingAsciiAlone:
      if (ascii_literals_only_) return FoundAsMask(value);
      return FoundCharacterByCharacter(value);
    case ValueCharacters::kKeptToThemselves:
      return FoundCharacterByCharacter(value);
    case ValueCharacters::kNeedFullRule:
    case ValueCharacters::kUnknown:
      break;
  }
  thread_local std::u32string decoded;
  DecodeInto(ToSearchForm(UpToNul(value)), decoded);
  return FoundInSearchForm(decoded);
}

bool SearchPattern::FoundAsMask(std::string_view value) const {
  if (!ascii_piece_) return ascii_matcher_->Matches(value);
  // The value ends at its first NUL, which no piece holds: a place found
  // counts when no NUL comes before it.
  const size_t place = ascii_piece_->FindIn(value);
  return place != AsciiFoldedFinder::npos && std::memchr(value.data(), 0, place) == nullptr;
}

bool SearchPattern::FoundCharacterByCharacter(std::string_view value) const {
  if (!first_character_spellings_.empty()) return FoundAtFirstCharacterSpellings(value);
  const SearchFormsKeptToThemselves& kept = SearchFormsKeptToThemselves::Table();
  thread_local std::u32string form;
  form.resize(value.size());  // a character takes at least a byte
  char32_t* next = form.data();
  for (size_t position = 0; position < value.size();) {
    const char32_t c = NextCharacter(value, position);
    if (c == 0) break;  // the value ends at its first NUL
    *next++ = FormKeptToItself(c, kept);
  }
  return FoundInSearchForm(std::u32string_view(form.data(), static_cast<size_t>(next - form.data())));
}

// Only the characters around each place matter to a match there, so the
// value is read as bytes between those places.
bool SearchPattern::FoundAtFirstCharacterSpellings(std::string_view value) const {
  size_t from = 0;
  while (from < value.size()) {
    const size_t found = FirstOf(first_character_spellings_, value.substr(from));
    if (found == std::string_view::npos) return false;
    const size_t place = from + found;
    if (std::memchr(value.data() + from, 0, place - from) != nullptr) return false;
    if (PieceStandsAt(value, place)) return true;
    from = place + 1;  // inside the spelling, which no spelling starts within
  }
  return false;
}

// The piece's characters from `place` on, with the character before and the
// one after, which tell whether a seen character starts where the match
// would start and where it would end.
bool SearchPattern::PieceStandsAt(std::string_view value, size_t place) const {
  const SearchFormsKeptToThemselves& kept = SearchFormsKeptToThemselves::Table();
  const std::u32string& piece = runs_[0][0].literal;
  thread_local std::u32string around;
  around.clear();
  if (place > 0) {
    size_t before = StartOfCharacterBefore(value, place);
    around += FormKeptToItself(NextCharacter(value, before), kept);
  }
  const size_t start = around.size();
  size_t position = place;
  for (const char32_t wanted : piece) {
    if (position >= value.size()) return false;
    const char32_t c = NextCharacter(value, position);
    if (c == 0 || FormKeptToItself(c, kept) != wanted) return false;
    around += wanted;
  }
  if (position < value.size()) {
    const char32_t after = NextCharacter(value, position);
    if (after != 0) around += FormKeptToItself(after, kept);  // a NUL ends the value
  }
  return StartsSeenCharacter(around, start) && StartsSeenCharacter(around, start + piece.size());
}

bool SearchPattern::FoundInSearchForm(std::u32string_view value) const {
  return runs_.empty() || FindMatch(runs_, value, 0).has_value();
}

std::vector<SearchPattern::Hit> SearchPattern::HitsIn(std::string_view value) const {
  value = UpToNul(value);
  SearchFormOrigin origin;
  const std::string form = ToSearchForm(value, origin);
  std::u32string characters;
  std::vector<size_t> offsets;  // of each character in the form, and of the form's end
  for (size_t position = 0; position < form.size();) {
    offsets.push_back(position);
    characters += NextCharacter(form, position);
  }
  offsets.push_back(form.size());
  std::vector<Hit> hits;
  for (size_t from = 0; from < characters.size();) {
    const std::optional<Match> match = FindMatch(runs_, characters, from);
    if (!match) break;
    hits.push_back({origin.StartInText(offsets[match->start]), origin.EndInText(offsets[match->end])});
    from = match->end;
  }
  return hits;
}

bool SearchPattern::Narrows(const SearchPattern& before) const {
  return !has_wildcards_ && !before.has_wildcards_ && before.FoundIn(text_);
}

}  // namespace notavo
