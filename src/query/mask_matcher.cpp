#include "query/mask_matcher.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "query/query_errors.h"
#include "text/character_rules.h"
#include "text/utf8.h"

namespace notavo {
namespace {

using ByteState = MaskMatcher::ByteState;
using CharacterState = MaskMatcher::CharacterState;
using Run = MaskMatcher::Run;
template <typename State>
using Program = MaskMatcher::Program<State>;

// Each state after a '*' may become a retry point while matching; the matcher
// has never allowed more than this many.
constexpr int kMaxSkipStates = 30;
constexpr size_t kNotFound = std::string_view::npos;

unsigned char Byte(char c) {
  return static_cast<unsigned char>(c);
}

[[noreturn]] void InvalidMask(std::string_view pattern, size_t position) {
  throw EMaskException(
      FormatMessage("'%s' is an invalid mask at (%d)", {pattern, std::to_string(position)}));
}

// The bytes whose upper case (a-z to A-Z) the state accepts, for values of
// ASCII alone. NUL never matches: the value ends there.
std::bitset<256> AcceptedAsciiBytes(const CharacterState& state) {
  std::bitset<256> accepts;
  for (char32_t b = 1; b < 0x80; ++b) accepts[b] = state.Accepts(b);
  return accepts;
}

// Reads the set whose '[' ends before `position` and returns it as a state;
// `position` moves past its ']', and `character` (the 1-based number of the
// '[') becomes the number of the ']'. The start of a range stays the start of
// any further range written right after it, as "[a-c-e]".
CharacterState ParseSet(std::string_view pattern, size_t& position, size_t& character) {
  CharacterState set;
  set.kind = CharacterState::Kind::kSet;
  auto past_end = [&pattern] { return CountCharacters(pattern) + 1; };
  auto next = [&] {
    if (position >= pattern.size()) InvalidMask(pattern, past_end());
    ++character;
    return NextCharacter(pattern, position);
  };
  size_t after_open = position;
  if (after_open < pattern.size() && pattern[after_open] == '!') {
    set.negate = true;
    next();
  }
  bool has_previous = false;
  char32_t previous = 0;
  bool any_member = false;
  while (true) {
    const char32_t c = next();
    if (c == ']') break;
    if (c == '-') {
      if (!has_previous) InvalidMask(pattern, character);
      const char32_t last = UpperAsciiCode<char32_t>(next());
      set.members.push_back({previous, last});
      any_member = any_member || previous <= last;
      continue;
    }
    previous = UpperAsciiCode<char32_t>(c);
    has_previous = true;
    set.members.push_back({previous, previous});
    any_member = true;
  }
  if (!any_member) InvalidMask(pattern, character);
  return set;
}

template <typename State>
void OpenRunIfFloating(Program<State>& program, bool floating) {
  if (floating || program.runs.empty())
    program.runs.push_back({program.states.size(), 0, floating});
}

template <typename State>
void AddState(Program<State>& program, State state) {
  program.states.push_back(std::move(state));
  ++program.runs.back().length;
}

bool Accepts(const ByteState& state, char c) {
  return state.accepts[Byte(c)];
}
bool Accepts(const CharacterState& state, char32_t c) {
  return state.Accepts(c);
}

template <typename State, typename Text>
bool RunMatchesAt(const Program<State>& program, const Run& run, Text value, size_t position) {
  if (position > value.size() || value.size() - position < run.length) return false;
  for (size_t k = 0; k < run.length; ++k) {
    if (!Accepts(program.states[run.first_state + k], value[position + k])) return false;
  }
  return true;
}

// Two literal byte states of a run, `offset` places apart.
struct LiteralPair {
  const ByteState& first;
  const ByteState& last;
  size_t offset;
};

// The first place from `from` to last_start where both states of the pair hold.
size_t NextPairAt(const LiteralPair& pair, std::string_view value, size_t from, size_t last_start) {
  const char* data = value.data();
  size_t p = from;
#ifdef __SSE2__
  // Sixteen places at a time: a text that is searched is mostly read, not
  // matched, and its letters recur too often for a search of one byte.
  const __m128i first_upper = _mm_set1_epi8(pair.first.upper);
  const __m128i first_lower = _mm_set1_epi8(pair.first.lower);
  const __m128i last_upper = _mm_set1_epi8(pair.last.upper);
  const __m128i last_lower = _mm_set1_epi8(pair.last.lower);
  auto spelled = [](const char* at, __m128i upper, __m128i lower) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_or_si128(_mm_cmpeq_epi8(bytes, upper), _mm_cmpeq_epi8(bytes, lower));
  };
  for (; p + 15 <= last_start; p += 16) {
    const __m128i both = _mm_and_si128(spelled(data + p, first_upper, first_lower),
                                       spelled(data + p + pair.offset, last_upper, last_lower));
    const auto places = static_cast<unsigned>(_mm_movemask_epi8(both));
    if (places != 0) return p + static_cast<size_t>(__builtin_ctz(places));
  }
#endif
  for (; p <= last_start; ++p) {
    if (pair.first.accepts[Byte(data[p])] && pair.last.accepts[Byte(data[p + pair.offset])])
      return p;
  }
  return kNotFound;
}

template <typename State, typename Text>
size_t FindRun(const Program<State>& program, const Run& run, Text value, size_t from) {
  if (value.size() < run.length || from > value.size() - run.length) return kNotFound;
  const size_t last_start = value.size() - run.length;
  const State& first = program.states[run.first_state];
  if constexpr (std::is_same_v<State, ByteState>) {
    if (first.is_literal) {
      // A literal first state: only the places where it and the run's last
      // literal both hold are tried.
      size_t offset = run.length - 1;
      while (!program.states[run.first_state + offset].is_literal) --offset;
      const LiteralPair pair{first, program.states[run.first_state + offset], offset};
      for (size_t p = from; p <= last_start; ++p) {
        p = NextPairAt(pair, value, p, last_start);
        if (p == kNotFound || RunMatchesAt(program, run, value, p)) return p;
      }
      return kNotFound;
    }
  }
  for (size_t p = from; p <= last_start; ++p) {
    if (RunMatchesAt(program, run, value, p)) return p;
  }
  return kNotFound;
}

// Every state tests a single unit (a byte, or a character), so the leftmost
// place of each floating run leaves the most room for the runs after it:
// taking it is never worse than any other, and no run before it needs to be
// retried.
template <typename State, typename Text>
bool MatchesWithin(const Program<State>& program, bool end_floating, Text value,
                   size_t& match_end) {
  size_t position = 0;
  for (size_t r = 0; r < program.runs.size(); ++r) {
    const Run& run = program.runs[r];
    if (r + 1 == program.runs.size() && !end_floating) {
      if (value.size() < position + run.length) return false;
      const size_t start = value.size() - run.length;
      if (!run.floating && start != position) return false;
      match_end = value.size();
      return RunMatchesAt(program, run, value, start);
    }
    if (run.floating) {
      const size_t start = FindRun(program, run, value, position);
      if (start == kNotFound) return false;
      position = start;
    } else if (!RunMatchesAt(program, run, value, position)) {
      return false;
    }
    position += run.length;
  }
  match_end = position;
  return end_floating || position == value.size();
}

}  // namespace

bool MaskMatcher::CharacterState::Accepts(char32_t c) const {
  if (c == 0) return false;
  switch (kind) {
    case Kind::kAny:
      return true;
    case Kind::kLiteral:
      return UpperAsciiCode<char32_t>(c) == literal;
    case Kind::kSet:
      break;
  }
  const char32_t upper = UpperAsciiCode<char32_t>(c);
  const bool member = std::any_of(members.begin(), members.end(), [upper](const auto& range) {
    return range.first <= upper && upper <= range.second;
  });
  return member != negate;
}

MaskMatcher::MaskMatcher(std::string_view pattern) {
  pattern = UpToNul(pattern);
  bool skip = false;
  int skip_states = 0;
  size_t character = 0;  // the 1-based number of the character just read
  auto open_state = [&](size_t error_position) {
    if (skip && ++skip_states > kMaxSkipStates) InvalidMask(pattern, error_position);
    OpenRunIfFloating(bytes_, skip);
    OpenRunIfFloating(characters_, skip);
    skip = false;
  };
  size_t position = 0;
  while (position < pattern.size()) {
    const size_t start = position;
    const char32_t c = NextCharacter(pattern, position);
    ++character;
    if (c == '*') {
      skip = true;
      continue;
    }
    if (c == '?') {
      if (skip) continue;
      open_state(character);
      ByteState any;
      any.accepts.set();
      any.accepts.reset(0);
      AddState(bytes_, any);
      AddState(characters_, CharacterState{});
      has_character_classes_ = true;
    } else if (c == '[') {
      CharacterState set = ParseSet(pattern, position, character);
      open_state(character);
      AddState(bytes_, ByteState{AcceptedAsciiBytes(set)});
      AddState(characters_, std::move(set));
      has_character_classes_ = true;
    } else {
      open_state(character);
      CharacterState literal;
      literal.kind = CharacterState::Kind::kLiteral;
      literal.literal = UpperAsciiCode<char32_t>(c);
      // A character of several bytes is as many literal bytes, which match
      // only themselves.
      for (size_t b = start; b < position; ++b) {
        ByteState state;
        state.is_literal = true;
        state.upper = UpperAscii(pattern[b]);
        state.lower = LowerAscii(state.upper);
        state.accepts[Byte(state.upper)] = true;
        state.accepts[Byte(state.lower)] = true;
        state.accepts[0] = false;
        AddState(bytes_, state);
      }
      AddState(characters_, std::move(literal));
    }
  }
  if (skip && ++skip_states > kMaxSkipStates) InvalidMask(pattern, character + 1);
  end_floating_ = skip;
}

bool MaskMatcher::Matches(std::string_view value) const {
  if (has_character_classes_ && !IsAscii(value)) return MatchesCharacters(value);
  if (!end_floating_) value = UpToNul(value);
  size_t match_end = 0;
  if (!MatchesWithin(bytes_, end_floating_, value, match_end)) return false;
  // With a floating end the value was searched whole for speed; no state
  // accepts NUL, and the leftmost match is the only candidate, so the value
  // matches exactly when that match ends before its first NUL.
  return !end_floating_ || match_end == 0 || std::memchr(value.data(), 0, match_end) == nullptr;
}

bool MaskMatcher::MatchesCharacters(std::string_view value) const {
  value = UpToNul(value);
  thread_local std::u32string characters;
  characters.clear();
  for (size_t position = 0; position < value.size();) {
    characters += NextCharacter(value, position);
  }
  size_t match_end = 0;
  return MatchesWithin(characters_, end_floating_, std::u32string_view(characters), match_end);
}

bool MatchMask(std::string_view value, std::string_view pattern) {
  return MaskMatcher(pattern).Matches(value);
}

}  // namespace notavo
