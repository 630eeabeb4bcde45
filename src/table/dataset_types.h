#pragma once

#include <cstdint>
#include <vector>

namespace notavo {

struct TzebRow;

// What the dataset is doing; the state decides which record the fields show
// and whether they may be written.
enum class TDataSetState : uint8_t {
  dsInactive,
  dsBrowse,
  dsEdit,
  dsInsert,
  dsSetKey,
  dsCalcFields,
  dsFilter,
  dsNewValue,
  dsOldValue,
  dsCurValue,
  dsBlockRead,
  dsInternalCalc,
  dsOpening,
};

// Where a record buffer stands relative to the stored rows.
enum class TBookmarkFlag : uint8_t { bfCurrent = 0, bfBOF = 1, bfEOF = 2, bfInserted = 3 };

enum class TGetMode : uint8_t { gmCurrent, gmNext, gmPrior };
enum class TGetResult : uint8_t { grOK, grBOF, grEOF, grError };

enum class TBlobStreamMode : uint8_t { bmRead, bmWrite, bmReadWrite };

// What a bound view is told.
enum class TDataEvent : uint8_t {
  deFieldChange,      // one field of the current record changed
  deRecordChange,     // the current record changed as a whole
  deDataSetChange,    // the rows around the cursor changed
  deDataSetScroll,    // the cursor moved
  deLayoutChange,     // fields came or went
  deUpdateRecord,     // bound views are asked to write their pending edits
  deUpdateState,      // the state changed
  deCheckBrowseMode,  // a pending edit is about to be left
};

// An error handler's answer: raise the error, drop it silently, or try again.
enum class TDataAction : uint8_t { daFail, daAbort, daRetry };

// A record buffer as the framework holds it; the engine allocates and fills it.
using RecordBuffer = TzebRow*;

// An opaque position the engine hands out and takes back.
using TBookmark = std::vector<uint8_t>;

}  // namespace notavo
