#pragma once

#include <cstdint>

namespace notavo {

// The number after a data file's signature. The writer always writes the
// current version; the reader reads every version by what it lacks.
inline constexpr int32_t kCurrentLayoutVersion = 251;
// A file whose signature is followed directly by its column list.
inline constexpr int32_t kUnnumberedLayoutVersion = 100;

// From this version on an index list follows the column list.
inline constexpr int32_t kFirstVersionWithIndexList = 200;
// From this version on each record is a list of versions, each with its status;
// before it a record is its column slots alone.
inline constexpr int32_t kFirstVersionWithRecordLists = 230;
// From this version on every column slot starts with a null flag.
inline constexpr int32_t kFirstVersionWithNullFlags = 249;
// From this version on a column description carries the column's kind.
inline constexpr int32_t kFirstVersionWithFieldKind = 250;
// From this version on a column description carries a default expression.
inline constexpr int32_t kFirstVersionWithDefaultExpression = 251;

}  // namespace notavo
