#include "query/mask_matcher.h"

#include <algorithm>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "query/query_errors.h"
#include "text/ansi_text.h"

namespace notavo {
namespace {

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

// The bytes whose upper case (a-z to A-Z) is among the members, or, negated,
// is not. NUL never matches: the value ends there.
std::bitset<256> AcceptedBytes(const std::bitset<256>& upper_members, bool negate) {
  std::bitset<256> accepts;
  for (unsigned b = 1; b < 256; ++b) {
    accepts[b] = upper_members[Byte(UpperAscii(static_cast<char>(b)))] != negate;
  }
  return accepts;
}

// Reads the set that opens at `open` and returns its accepted bytes; `close`
// receives the index of its ']'.
std::bitset<256> ParseSet(std::string_view pattern, size_t open, size_t& close) {
  size_t j = open + 1;
  const bool negate = j < pattern.size() && pattern[j] == '!';
  if (negate) ++j;
  std::bitset<256> members;
  int previous = -1;
  while (true) {
    if (j >= pattern.size()) InvalidMask(pattern, pattern.size() + 1);
    const char c = pattern[j];
    if (c == ']') break;
    if (c == '-') {
      if (previous < 0) InvalidMask(pattern, j + 1);
      if (j + 1 >= pattern.size()) InvalidMask(pattern, pattern.size() + 1);
      // The range's start stays the start of any further range.
      const unsigned last = Byte(UpperAscii(pattern[j + 1]));
      for (unsigned b = static_cast<unsigned>(previous); b <= last; ++b) members.set(b);
      j += 2;
      continue;
    }
    previous = Byte(UpperAscii(c));
    members.set(static_cast<size_t>(previous));
    ++j;
  }
  if (members.none()) InvalidMask(pattern, j + 1);
  close = j;
  return AcceptedBytes(members, negate);
}

}  // namespace

MaskMatcher::MaskMatcher(std::string_view pattern) {
  pattern = UpToNul(pattern);
  bool skip = false;
  int skip_states = 0;
  auto add_state = [&](State state, size_t position) {
    if (skip && ++skip_states > kMaxSkipStates) InvalidMask(pattern, position);
    if (skip || runs_.empty()) runs_.push_back({states_.size(), 0, skip});
    ++runs_.back().length;
    states_.push_back(state);
    skip = false;
  };

  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    State state;
    if (c == '*') {
      skip = true;
      continue;
    }
    if (c == '?') {
      if (skip) continue;
      state.accepts.set();
      state.accepts.reset(0);
      add_state(state, i + 1);
    } else if (c == '[') {
      size_t close = i;
      state.accepts = ParseSet(pattern, i, close);
      add_state(state, close + 1);
      i = close;
    } else {
      state.is_literal = true;
      state.upper = UpperAscii(c);
      state.lower = LowerAscii(state.upper);
      std::bitset<256> member;
      member.set(Byte(state.upper));
      state.accepts = AcceptedBytes(member, false);
      add_state(state, i + 1);
    }
  }
  if (skip && ++skip_states > kMaxSkipStates) InvalidMask(pattern, pattern.size() + 1);
  end_floating_ = skip;
}

bool MaskMatcher::RunMatchesAt(const Run& run, std::string_view value, size_t position) const {
  if (position > value.size() || value.size() - position < run.length) return false;
  for (size_t k = 0; k < run.length; ++k) {
    if (!states_[run.first_state + k].accepts[Byte(value[position + k])]) return false;
  }
  return true;
}

size_t MaskMatcher::FindRun(const Run& run, std::string_view value, size_t from) const {
  if (value.size() < run.length || from > value.size() - run.length) return kNotFound;
  const size_t last_start = value.size() - run.length;
  const State& first = states_[run.first_state];
  if (!first.is_literal) {
    for (size_t p = from; p <= last_start; ++p) {
      if (RunMatchesAt(run, value, p)) return p;
    }
    return kNotFound;
  }
  // A literal first state: only the places where it and the run's last
  // literal both hold are tried.
  size_t offset = run.length - 1;
  while (!states_[run.first_state + offset].is_literal) --offset;
  const LiteralPair pair{first, states_[run.first_state + offset], offset};
  for (size_t p = from; p <= last_start; ++p) {
    p = NextPairAt(pair, value, p, last_start);
    if (p == kNotFound || RunMatchesAt(run, value, p)) return p;
  }
  return kNotFound;
}

size_t MaskMatcher::NextPairAt(const LiteralPair& pair, std::string_view value, size_t from,
                               size_t last_start) {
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

// Every state tests a single character, so the leftmost place of each floating
// run leaves the most room for the runs after it: taking it is never worse
// than any other, and no run before it needs to be retried.
bool MaskMatcher::MatchesWithin(std::string_view value, size_t& match_end) const {
  size_t position = 0;
  for (size_t r = 0; r < runs_.size(); ++r) {
    const Run& run = runs_[r];
    if (r + 1 == runs_.size() && !end_floating_) {
      if (value.size() < position + run.length) return false;
      const size_t start = value.size() - run.length;
      if (!run.floating && start != position) return false;
      match_end = value.size();
      return RunMatchesAt(run, value, start);
    }
    if (run.floating) {
      const size_t start = FindRun(run, value, position);
      if (start == kNotFound) return false;
      position = start;
    } else if (!RunMatchesAt(run, value, position)) {
      return false;
    }
    position += run.length;
  }
  match_end = position;
  return end_floating_ || position == value.size();
}

bool MaskMatcher::Matches(std::string_view value) const {
  if (!end_floating_) value = UpToNul(value);
  size_t match_end = 0;
  if (!MatchesWithin(value, match_end)) return false;
  // With a floating end the value was searched whole for speed; no state
  // accepts NUL, and the leftmost match is the only candidate, so the value
  // matches exactly when that match ends before its first NUL.
  return !end_floating_ || match_end == 0 || std::memchr(value.data(), 0, match_end) == nullptr;
}

bool MatchMask(std::string_view value, std::string_view pattern) {
  return MaskMatcher(pattern).Matches(value);
}

}  // namespace notavo
