/*
 * Checks the text forms of numbers and date-times. Floats are formatted in their shortest form, up
 * to 15 significant digits, and parsed with a given decimal separator. Integers are parsed
 * strictly. Date-times are a day count plus a fraction of a day, written and read through short
 * date and long time formats.
 */
#include <gtest/gtest.h>

#include "query/date_time_text.h"
#include "query/number_text.h"

namespace notavo {
namespace {

TEST(NumberText, FormatsFloatsInTheirShortestForm) {
  // Plain notation holds up to 1e14. From 1e15 up, and for values as small as 1.5e-6, an exponent
  // is used, while 0.0001 stays plain.
  const std::pair<double, const char*> cases[] = {{0, "0"},
                                                  {1.5, "1.5"},
                                                  {-2.25, "-2.25"},
                                                  {0.1 + 0.2, "0.3"},
                                                  {1e14, "100000000000000"},
                                                  {1e15, "1E15"},
                                                  {1e20, "1E20"},
                                                  {0.0001, "0.0001"},
                                                  {1.5e-6, "1.5E-6"},
                                                  {123456789.125, "123456789.125"},
                                                  {2.0 / 3, "0.666666666666667"}};
  for (const auto& [value, text] : cases) EXPECT_EQ(FormatFloat(value, '.'), text) << text;
  EXPECT_EQ(FormatFloat(2.5, ','), "2,5");
}

TEST(NumberText, ParsesNumbersOfTheLocale) {
  EXPECT_EQ(ParseFloat(" -1.5e3 ", '.'), -1500.0);
  EXPECT_EQ(ParseFloat("2,5", ','), 2.5);
  EXPECT_EQ(ParseFloat(".5", '.'), 0.5);
  for (const char* bad : {"", "-", "1.5", "1e", "1-2", "inf", "nan", "0x10", "1e999"})
    EXPECT_FALSE(ParseFloat(bad, bad == std::string("1.5") ? ',' : '.')) << bad;
  EXPECT_EQ(ParseInteger(" -12"), -12);
  EXPECT_FALSE(ParseInteger("12 "));
  EXPECT_FALSE(ParseInteger("99999999999999999999"));
}

TEST(DateTimeText, WritesAndReadsTheShortDateAndLongTime) {
  const FormatSettings us;
  EXPECT_EQ(FormatDateTime(45000.5, us), "3/15/2023 12:00:00 PM");
  EXPECT_EQ(FormatDateTime(45000, us), "3/15/2023");
  EXPECT_EQ(FormatDateTime(0.25, us), "12/30/1899 6:00:00 AM");
  // A negative value counts days back and reads its fraction as a positive time, so -1.25 is one
  // day before 12/30/1899, at 6 AM.
  EXPECT_EQ(FormatDateTime(-1.25, us), "12/29/1899 6:00:00 AM");
  EXPECT_EQ(ParseDateTime("3/15/2023 12:00:00 PM", us), 45000.5);
  EXPECT_EQ(ParseDateTime("12/29/1899 6:00 AM", us), -1.25);
  EXPECT_EQ(ParseDateTime("3/15/23", us), 45000);
  // 3e6 days lies past 12/31/9999, which encodes as 2,958,465, so formatting gives no value.
  EXPECT_FALSE(FormatDateTime(3e6, us));
  EXPECT_FALSE(ParseDateTime("2/29/2023", us));
  EXPECT_FALSE(ParseDateTime("13:00 PM", us));

  FormatSettings german;
  german.date_separator = '.';
  german.short_date_format = "dd/mm/yyyy";
  german.long_time_format = "hh:nn:ss";
  EXPECT_EQ(FormatDateTime(45000.75, german), "15.03.2023 18:00:00");
  EXPECT_EQ(ParseDateTime("15.03.2023 18:00:00", german), 45000.75);
}

TEST(DateTimeText, DecodesToTheMillisecond) {
  const auto at = DecodeDateTime(45000.5 + 1.0 / 86'400'000 * 1234.4);
  ASSERT_TRUE(at);
  EXPECT_EQ(at->year, 2023);
  EXPECT_EQ(at->hour, 12);
  EXPECT_EQ(at->second, 1);
  EXPECT_EQ(at->millisecond, 234);
  EXPECT_EQ(EncodeDate(1, 1, 1), -693'593);
  EXPECT_EQ(EncodeDate(9999, 12, 31), 2'958'465);
}

}  // namespace
}  // namespace notavo
