#pragma once

#include <cstdint>

namespace notavo {

// A moment as the framework passes it: whole days since 30 December 1899 plus
// the fraction of the day (0.5 is noon). Negative values count back, with the
// fraction still meaning the time of that day.
using TDateTime = double;

inline constexpr int64_t kMillisecondsPerDay = 86'400'000;
// Days from 1 January of year 1 (day 1) to 30 December 1899.
inline constexpr int32_t kDateDelta = 693'594;

struct TimeStamp {
  int32_t Date;  // day number, 1 January of year 1 is day 1
  int32_t Time;  // milliseconds since midnight
};

// Rounds to the nearest millisecond on the way.
TimeStamp DateTimeToTimeStamp(TDateTime value);
TDateTime TimeStampToDateTime(TimeStamp stamp);

// The native form of a date-time slot: day number times a day's milliseconds
// plus the milliseconds of the day.
double DateTimeToNative(TDateTime value);
TDateTime NativeToDateTime(double milliseconds);

struct CivilDateTime {
  int Year, Month, Day, Hour, Minute, Second, Millisecond;
};
CivilDateTime DecodeDateTime(TDateTime value);
TDateTime EncodeDateTime(const CivilDateTime& parts);

// The current local date and time.
TDateTime Now();

}  // namespace notavo
