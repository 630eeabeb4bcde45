/*
 * Converts between the TDateTime double, the TimeStamp pair of day number and milliseconds of the
 * day, the native millisecond count kept in date-time slots, and calendar fields. TimeStamp is the
 * hub: DateTimeToTimeStamp does the millisecond rounding, and the other conversions pass through
 * it or through TimeStampToDateTime. Calendar work counts days from 1970-01-01 and shifts by
 * kEpochOffsetDays into the day-zero-at-1899 scale. Only DecodeDateTime and EncodeDate check the
 * range; EncodeDateTime assumes its fields are valid.
 */
#include "table/date_time.h"

#include <chrono>
#include <cmath>
#include <ctime>

namespace notavo {
namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day) {
  // Counting years from March puts February, and so any leap day, at the end of the year, so
  // day_of_year needs no leap test.
  year -= month <= 2;
  const int64_t era = (year >= 0 ? year : year - 399) / 400;
  const auto year_of_era = static_cast<unsigned>(year - era * 400);
  const unsigned day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const unsigned day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + static_cast<int64_t>(day_of_era) - 719468;
}

// The inverse of DaysFromCivil; month and day come out 1-based and the year is moved back from the
// March-based count.
void CivilFromDays(int64_t days, int& year, int& month, int& day) {
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const auto day_of_era = static_cast<unsigned>(days - era * 146097);
  const unsigned year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const unsigned day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const unsigned mp = (5 * day_of_year + 2) / 153;
  day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(static_cast<int64_t>(year_of_era) + era * 400 + (month <= 2));
}

// 30 December 1899 counted from 1970-01-01.
constexpr int64_t kEpochOffsetDays = -25569;

}  // namespace

TimeStamp DateTimeToTimeStamp(TDateTime value) {
  // Rounding the whole value to milliseconds first lets a fraction that rounds up carry into the
  // next day, which splitting days and fraction separately would not.
  const auto total = static_cast<int64_t>(std::llround(value * kMillisecondsPerDay));
  const int64_t days = total / kMillisecondsPerDay;
  // Days truncate toward zero and the fraction is taken as positive, so -1.25 gives days -1 and
  // 21,600,000 ms (06:00), matching the header's rule for negative values; 1.5 gives Date 693,595
  // and Time 43,200,000.
  const int64_t milliseconds = (total < 0 ? -total : total) % kMillisecondsPerDay;
  return {static_cast<int32_t>(kDateDelta + days), static_cast<int32_t>(milliseconds)};
}

TDateTime TimeStampToDateTime(TimeStamp stamp) {
  const double days = static_cast<double>(stamp.Date) - kDateDelta;
  const double fraction = static_cast<double>(stamp.Time) / kMillisecondsPerDay;
  // Subtracting the fraction for negative days undoes the split above: day -1 with 21,600,000 ms
  // returns to -1.25.
  return days < 0 ? days - fraction : days + fraction;
}

double DateTimeToNative(TDateTime value) {
  const TimeStamp stamp = DateTimeToTimeStamp(value);
  // For years 1 to 9999 Date is positive, so the native form is positive even when the TDateTime
  // is negative.
  return static_cast<double>(stamp.Date) * kMillisecondsPerDay + stamp.Time;
}

TDateTime NativeToDateTime(double milliseconds) {
  // Any part below a millisecond is dropped, then the total is split back into day number and
  // time.
  const auto total = static_cast<int64_t>(milliseconds);
  return TimeStampToDateTime({static_cast<int32_t>(total / kMillisecondsPerDay),
                              static_cast<int32_t>(total % kMillisecondsPerDay)});
}

std::optional<CivilDateTime> DecodeDateTime(TDateTime value) {
  // The fraction counts forward within a day on either side of day zero, so
  // the first valid day runs from kFirstValidDay down to just above the day before.
  if (!(value > kFirstValidDay - 1 && value < kLastValidDay + 1)) return std::nullopt;
  const TimeStamp stamp = DateTimeToTimeStamp(value);
  const int64_t day = static_cast<int64_t>(stamp.Date) - kDateDelta;
  // Rounding to the millisecond can push a value just under kLastValidDay + 1 onto the following
  // day, so the range is checked again on the rounded day.
  if (day < kFirstValidDay || day > kLastValidDay) return std::nullopt;
  CivilDateTime parts;
  // Day 0 becomes -25,569 days from 1970, which decodes to 1899-12-30.
  CivilFromDays(day + kEpochOffsetDays, parts.year, parts.month, parts.day);
  int32_t time = stamp.Time;
  parts.millisecond = time % 1000;
  time /= 1000;
  parts.second = time % 60;
  time /= 60;
  parts.minute = time % 60;
  parts.hour = time / 60;
  return parts;
}

// Nothing is validated here; a month of 13 or an hour of 25 gives a value without raising
// anything.
TDateTime EncodeDateTime(const CivilDateTime& parts) {
  const int64_t days = DaysFromCivil(parts.year, static_cast<unsigned>(parts.month),
                                     static_cast<unsigned>(parts.day)) -
                       kEpochOffsetDays;
  const int32_t time =
      ((parts.hour * 60 + parts.minute) * 60 + parts.second) * 1000 + parts.millisecond;
  return TimeStampToDateTime({static_cast<int32_t>(days + kDateDelta), time});
}

std::optional<double> EncodeDate(int year, int month, int day) {
  static constexpr int kDaysInMonth[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return std::nullopt;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The leap rule rejects 29 February 1900, since 1900 is divisible by 100 but not by 400, and
  // accepts it for 2000.
  if (day > kDaysInMonth[month - 1] + (month == 2 && leap ? 1 : 0)) return std::nullopt;
  return static_cast<double>(
      DaysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day)) -
      kEpochOffsetDays);
}

TDateTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  // localtime_r is the POSIX thread-safe form and fills local with the broken-down local time of
  // the whole second.
  localtime_r(&seconds, &local);
  // Only the sub-second remainder is taken from the clock; the whole seconds come from the
  // broken-down time above.
  const auto milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  return EncodeDateTime({local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                         local.tm_min, local.tm_sec, static_cast<int>(milliseconds)});
}

}  // namespace notavo
