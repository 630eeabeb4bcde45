#pragma once

#include <cstdint>
#include <optional>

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
  int year = 1899;
  int month = 12;
  int day = 30;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
};

// Years 1 to 9999 are valid.
inline constexpr double kFirstValidDay = -693'593;  // 1 January 0001
inline constexpr double kLastValidDay = 2'958'465;  // 31 December 9999

// The calendar fields of a value, rounded to the millisecond; nothing outside years 1-9999.
std::optional<CivilDateTime> DecodeDateTime(TDateTime value);
// The value of calendar fields; they must form a valid date and time.
TDateTime EncodeDateTime(const CivilDateTime& parts);
// The day count of a valid calendar date; nothing for an invalid one.
std::optional<double> EncodeDate(int year, int month, int day);

// The current local date and time.
TDateTime Now();

}  // namespace notavo
