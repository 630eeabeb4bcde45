#include "text/ascii_folded_finder.h"

#include <array>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NOTAVO_X86 1
#endif

namespace notavo {

namespace {

bool IsAsciiLetter(unsigned char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// How often a byte comes in ordinary text, from rare (0) to common (255),
// letters by their frequency in English, in either case.
uint8_t Commonness(unsigned char c) {
  static constexpr std::string_view kLettersByFrequency = "etaoinshrdlcumwfgypbvkjxqz";
  if (c == ' ') return 255;
  if (IsAsciiLetter(c)) {
    const size_t rank = kLettersByFrequency.find(static_cast<char>(c | 0x20));
    return static_cast<uint8_t>(250 - rank * 8);
  }
  if (c == '\r' || c == '\n' || c == ',' || c == '.') return 100;
  if (c >= '0' && c <= '9') return 60;
  return c < 0x80 ? 40 : 20;
}

}  // namespace

AsciiFoldedFinder::AsciiFoldedFinder(std::string_view piece, Width width) : width_(width) {
  for (const char c : piece) {
    const auto byte = static_cast<unsigned char>(c);
    const bool letter = IsAsciiLetter(byte);
    lower_ += static_cast<char>(letter ? byte | 0x20 : byte);
    folds_ += static_cast<char>(letter ? 0x20 : 0);
  }
  auto anchor_at = [this](size_t offset) {
    return Anchor{offset, static_cast<unsigned char>(folds_[offset]),
                  static_cast<unsigned char>(lower_[offset])};
  };
  // The rarest byte, then the rarest at another place, preferably not next
  // to it: neighbours come in pairs more often than their rarity says ("pl",
  // "th"). The order of the two does not matter to the search.
  auto rarer = [this](size_t a, size_t b) {
    return Commonness(lower_[a]) < Commonness(lower_[b]);
  };
  size_t rarest = 0;
  for (size_t k = 1; k < lower_.size(); ++k) {
    if (rarer(k, rarest)) rarest = k;
  }
  auto next_to_rarest = [rarest](size_t k) { return k + 1 == rarest || k == rarest + 1; };
  size_t next = rarest;
  for (size_t k = 0; k < lower_.size(); ++k) {
    if (k == rarest) continue;
    const bool better = next == rarest ||
                        (next_to_rarest(next) && !next_to_rarest(k)) ||
                        (next_to_rarest(next) == next_to_rarest(k) && rarer(k, next));
    if (better) next = k;
  }
  first_ = anchor_at(rarest);
  second_ = anchor_at(next);
#ifdef NOTAVO_X86
  if (width_ == Width::kWidest && !__builtin_cpu_supports("avx2")) width_ = Width::kSixteen;
#else
  width_ = Width::kOne;
#endif
}

bool AsciiFoldedFinder::StandsAt(const char* place) const {
  for (size_t k = 0; k < lower_.size(); ++k) {
    if ((place[k] | folds_[k]) != lower_[k]) return false;
  }
  return true;
}

// Place by place, for what is too short for the wide tests.
size_t AsciiFoldedFinder::FindFrom(std::string_view text, size_t from) const {
  if (text.size() < lower_.size()) return npos;
  const size_t last = text.size() - lower_.size();
  for (size_t p = from; p <= last; ++p) {
    if ((static_cast<unsigned char>(text[p + first_.offset]) | first_.fold) == first_.byte &&
        StandsAt(text.data() + p))
      return p;
  }
  return npos;
}

size_t AsciiFoldedFinder::FindIn(std::string_view text) const {
#ifdef NOTAVO_X86
  switch (width_) {
    case Width::kWidest:
      return FindWithAvx2(text);
    case Width::kSixteen:
      return FindWithSse2(text, 0);
    case Width::kOne:
      break;
  }
#endif
  return FindFrom(text, 0);
}

#ifdef NOTAVO_X86

// Each block tests the starts p .. p+15: both anchors' bytes are loaded from
// where they stand for those starts, which stays inside the text while p+15
// is a start the piece fits at.
size_t AsciiFoldedFinder::FindWithSse2(std::string_view text, size_t from) const {
  if (text.size() < lower_.size()) return npos;
  const size_t last = text.size() - lower_.size();
  const char* data = text.data();
  const __m128i first_fold = _mm_set1_epi8(static_cast<char>(first_.fold));
  const __m128i first_byte = _mm_set1_epi8(static_cast<char>(first_.byte));
  const __m128i second_fold = _mm_set1_epi8(static_cast<char>(second_.fold));
  const __m128i second_byte = _mm_set1_epi8(static_cast<char>(second_.byte));
  auto places_at = [&](size_t p) {
    const __m128i at_first =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + first_.offset));
    const __m128i at_second =
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + p + second_.offset));
    const __m128i both =
        _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(at_first, first_fold), first_byte),
                      _mm_cmpeq_epi8(_mm_or_si128(at_second, second_fold), second_byte));
    return static_cast<unsigned>(_mm_movemask_epi8(both));
  };
  auto first_standing = [&](size_t p, unsigned places) {
    for (; places != 0; places &= places - 1) {
      const size_t start = p + static_cast<size_t>(__builtin_ctz(places));
      if (StandsAt(data + start)) return start;
    }
    return npos;
  };
  size_t p = from;
  for (; p + 15 <= last; p += 16) {
    if (const size_t start = first_standing(p, places_at(p)); start != npos) return start;
  }
  if (p > last) return npos;
  // The starts left, fewer than 16: a last block that overlaps the one
  // before, its starts already tested masked off; a text too short for a
  // block goes place by place.
  if (last < 15) return FindFrom(text, p);
  const size_t block = last - 15;
  return first_standing(block, places_at(block) & ~((1u << (p - block)) - 1));
}

// The starts block .. block+31 at which both anchors stand, as bits.
__attribute__((target("avx2"))) uint32_t AsciiFoldedFinder::Avx2Places(const char* block,
                                                                      const AsciiFoldedFinder& finder) {
  const Anchor& first = finder.first_;
  const Anchor& second = finder.second_;
  const __m256i at_first = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + first.offset));
  const __m256i at_second =
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + second.offset));
  const __m256i both = _mm256_and_si256(
      _mm256_cmpeq_epi8(_mm256_or_si256(at_first, _mm256_set1_epi8(static_cast<char>(first.fold))),
                        _mm256_set1_epi8(static_cast<char>(first.byte))),
      _mm256_cmpeq_epi8(_mm256_or_si256(at_second, _mm256_set1_epi8(static_cast<char>(second.fold))),
                        _mm256_set1_epi8(static_cast<char>(second.byte))));
  return static_cast<uint32_t>(_mm256_movemask_epi8(both));
}

__attribute__((target("avx2"))) size_t AsciiFoldedFinder::FindWithAvx2(
    std::string_view text) const {
  if (text.size() < lower_.size()) return npos;
  const size_t last = text.size() - lower_.size();
  const char* data = text.data();
  auto first_standing = [&](size_t p, uint64_t places) {
    for (; places != 0; places &= places - 1) {
      const size_t start = p + static_cast<size_t>(__builtin_ctzll(places));
      if (StandsAt(data + start)) return start;
    }
    return npos;
  };
  size_t p = 0;
  // Two blocks a step, so that most steps take one branch.
  for (; p + 63 <= last; p += 64) {
    const uint64_t places =
        Avx2Places(data + p, *this) | (static_cast<uint64_t>(Avx2Places(data + p + 32, *this)) << 32);
    if (places != 0) {
      if (const size_t start = first_standing(p, places); start != npos) return start;
    }
  }
  for (; p + 31 <= last; p += 32) {
    if (const size_t start = first_standing(p, Avx2Places(data + p, *this)); start != npos)
      return start;
  }
  // A short text, as a card's name, or the end of a long one. The upper
  // halves of the wide registers are cleared first: the compiler leaves them
  // set across this tail call, and each step of SSE code that meets them set
  // (this one, and every one after it until something clears them) costs
  // the processor a switch of state many times longer than the step.
  _mm256_zeroupper();
  return FindWithSse2(text, p);
}

#endif

}  // namespace notavo
