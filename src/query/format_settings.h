#pragma once

#include <string>

namespace notavo {

// The locale pieces that filter constants and filter functions read and write
// text with. The defaults are those of English (United States):
//   decimal separator '.', date separator '/', time separator ':',
//   short date "M/d/yyyy" (1/31/2024), long time "h:nn:ss AMPM" (1:05:09 PM),
//   short time "h:nn AMPM", AM/PM markers "AM" and "PM", booleans "True"/"False".
//
// Format letters, in any letter case: d dd (day), m mm (month), yy yyyy (year),
// h hh (hour), n nn (minute), s ss (second), z zzz (millisecond), AMPM or AM/PM
// (12-hour clock with the markers). '/' stands for the date separator and ':'
// for the time separator; any other character is copied as it is.
struct FormatSettings {
  char decimal_separator = '.';
  char date_separator = '/';
  char time_separator = ':';
  std::string short_date_format = "M/d/yyyy";
  std::string short_time_format = "h:nn AMPM";
  std::string long_time_format = "h:nn:ss AMPM";
  std::string time_am_string = "AM";
  std::string time_pm_string = "PM";
  std::string true_text = "True";
  std::string false_text = "False";
};

}  // namespace notavo
