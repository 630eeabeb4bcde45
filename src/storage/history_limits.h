#pragma once

#include <cstdint>

namespace notavo {

// How much history a card file keeps once its history file has grown past
// its size limit: for each card its last KeptVersions versions and every
// version younger than KeptDays, and a deleted card's versions for
// DeletedDays after its deletion. Older versions are dropped only then.
struct HistoryLimits {
  int KeptVersions = 100;
  int KeptDays = 365;
  int DeletedDays = 365;
  // The size limit: SizeFactor times the data file, at least MinimumBytes.
  int SizeFactor = 2;
  int64_t MinimumBytes = int64_t{64} << 20;

  int64_t SizeLimit(int64_t data_file_size) const;

  bool operator==(const HistoryLimits&) const = default;
};

}  // namespace notavo
