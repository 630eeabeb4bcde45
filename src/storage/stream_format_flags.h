/*
 * A small bit set over one flag enum holds the options of a stream format. Each enumerator's value
 * selects one bit of a uint8_t, and membership is a mask test. Each option has its own enum and
 * set type, so a flag cannot land in another option's set.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

namespace notavo {

// The set of flags of one option of a stream format: sfData holds sfSaveData
// and sfLoadData, say. Only membership matters.
template <typename Flag>
class TzebStreamFlags {
 public:
  constexpr TzebStreamFlags() = default;
  // Listing a flag twice sets the same bit again. Example: {sfSaveData, sfLoadData} sets bits 0
  // and 1, giving bits_ = 3.
  constexpr TzebStreamFlags(std::initializer_list<Flag> flags) {
    for (Flag flag : flags) Include(flag);
  }

  // An empty set, with bits_ 0, contains no flag.
  constexpr bool Contains(Flag flag) const { return (bits_ & Bit(flag)) != 0; }
  // The | yields an int, so the result is narrowed back to the eight stored bits.
  constexpr void Include(Flag flag) { bits_ = static_cast<uint8_t>(bits_ | Bit(flag)); }
  // ~Bit(flag) is an int with its high bits set; the cast keeps the low eight, so only the flag's
  // own bit is cleared. Example: Exclude(sfLoadData) on 3 gives 3 & ~2 = 1.
  constexpr void Exclude(Flag flag) { bits_ = static_cast<uint8_t>(bits_ & ~Bit(flag)); }

  // Comparing bits_ makes two sets with the same flags equal, whatever order they were included
  // in.
  friend constexpr bool operator==(TzebStreamFlags, TzebStreamFlags) = default;

 private:
  // A flag must be below 8 to fit the uint8_t; every enum here has only the values 0 and 1, or
  // just 0.
  static constexpr uint8_t Bit(Flag flag) { return static_cast<uint8_t>(1u << flag); }

  uint8_t bits_ = 0;
};

// Which columns and records a save writes and a load fills, one type per
// option. What each flag does is documented with the options in stream_format.h.
enum TzebStreamFlagData : uint8_t { sfSaveData, sfLoadData };
enum TzebStreamFlagCalculated : uint8_t { sfSaveCalculated, sfLoadCalculated };
enum TzebStreamFlagLookup : uint8_t { sfSaveLookup, sfLoadLookup };
enum TzebStreamFlagNonVisible : uint8_t { sfSaveNonVisible, sfLoadNonVisible };
enum TzebStreamFlagBlobs : uint8_t { sfSaveBlobs, sfLoadBlobs };
enum TzebStreamFlagDef : uint8_t { sfSaveDef, sfLoadDef };
enum TzebStreamFlagIndexDef : uint8_t { sfSaveIndexDef, sfLoadIndexDef };
enum TzebStreamFlagFiltered : uint8_t { sfSaveFiltered };
enum TzebStreamFlagIgnoreRange : uint8_t { sfSaveIgnoreRange };
enum TzebStreamFlagIgnoreMasterDetail : uint8_t { sfSaveIgnoreMasterDetail };
enum TzebStreamFlagDeltas : uint8_t { sfSaveDeltas, sfLoadDeltas };
enum TzebStreamFlagDontFilterDeltas : uint8_t { sfSaveDontFilterDeltas };
enum TzebStreamFlagAppend : uint8_t { sfSaveAppend, sfSaveInsert };
enum TzebStreamFlagFieldKind : uint8_t { sfSaveFieldKind, sfLoadFieldKind };
enum TzebStreamFlagFromStart : uint8_t { sfLoadFromStart };
enum TzebStreamFlagUsingIndex : uint8_t { sfSaveUsingIndex };
enum TzebStreamFlagDataTypeHeader : uint8_t { sfSaveDataTypeHeader, sfLoadDataTypeHeader };

using TzebStreamFlagsData = TzebStreamFlags<TzebStreamFlagData>;
using TzebStreamFlagsCalculated = TzebStreamFlags<TzebStreamFlagCalculated>;
using TzebStreamFlagsLookup = TzebStreamFlags<TzebStreamFlagLookup>;
using TzebStreamFlagsNonVisible = TzebStreamFlags<TzebStreamFlagNonVisible>;
using TzebStreamFlagsBlobs = TzebStreamFlags<TzebStreamFlagBlobs>;
using TzebStreamFlagsDef = TzebStreamFlags<TzebStreamFlagDef>;
using TzebStreamFlagsIndexDef = TzebStreamFlags<TzebStreamFlagIndexDef>;
using TzebStreamFlagsFiltered = TzebStreamFlags<TzebStreamFlagFiltered>;
using TzebStreamFlagsIgnoreRange = TzebStreamFlags<TzebStreamFlagIgnoreRange>;
using TzebStreamFlagsIgnoreMasterDetail = TzebStreamFlags<TzebStreamFlagIgnoreMasterDetail>;
using TzebStreamFlagsDeltas = TzebStreamFlags<TzebStreamFlagDeltas>;
using TzebStreamFlagsDontFilterDeltas = TzebStreamFlags<TzebStreamFlagDontFilterDeltas>;
using TzebStreamFlagsAppend = TzebStreamFlags<TzebStreamFlagAppend>;
using TzebStreamFlagsFieldKind = TzebStreamFlags<TzebStreamFlagFieldKind>;
using TzebStreamFlagsFromStart = TzebStreamFlags<TzebStreamFlagFromStart>;
using TzebStreamFlagsUsingIndex = TzebStreamFlags<TzebStreamFlagUsingIndex>;
using TzebStreamFlagsDataTypeHeader = TzebStreamFlags<TzebStreamFlagDataTypeHeader>;

}  // namespace notavo
