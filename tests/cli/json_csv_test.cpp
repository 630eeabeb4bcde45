// The tool's readers and writers of outside text: JSON, CSV, the cards in
// them and local times.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli/card_exchange.h"
#include "cli/cli_errors.h"
#include "cli/csv.h"
#include "cli/json.h"
#include "cli/local_time_text.h"

namespace notavo::cli {
namespace {

std::string JsonFailure(std::string_view text) {
  try {
    ParseJson(text);
  } catch (const CommandError& error) {
    return error.what();
  }
  return "parsed";
}

std::string CsvFailure(std::string_view text) {
  try {
    ParseCsv(text);
  } catch (const CommandError& error) {
    return error.what();
  }
  return "parsed";
}

TEST(JsonTest, ReadsValuesOfEveryKind) {
  const JsonValue value = ParseJson(
      " [ {\"a\": \"x\\\"\\\\\\/\\b\\f\\n\\r\\t\\u00e9\\ud83d\\ude00\", \"b\": null},\n"
      "   true, false, -0, 12.5e+3, [] , {} ] ");
  ASSERT_EQ(value.kind, JsonValue::Kind::kArray);
  ASSERT_EQ(value.items.size(), 7u);
  const JsonValue& object = value.items[0];
  ASSERT_NE(object.Member("a"), nullptr);
  EXPECT_EQ(object.Member("a")->text, "x\"\\/\b\f\n\r\t\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ(object.Member("b")->kind, JsonValue::Kind::kNull);
  EXPECT_EQ(object.Member("c"), nullptr);
  EXPECT_TRUE(value.items[1].boolean);
  EXPECT_FALSE(value.items[2].boolean);
  EXPECT_EQ(value.items[3].text, "-0");
  EXPECT_EQ(value.items[4].text, "12.5e+3");
  EXPECT_EQ(value.items[5].kind, JsonValue::Kind::kArray);
  EXPECT_EQ(value.items[6].kind, JsonValue::Kind::kObject);
}

TEST(JsonTest, BadInputIsReportedWithItsPlace) {
  const std::pair<const char*, const char*> cases[] = {
      {"", "Invalid JSON at line 1, column 1: a value is missing."},
      {"[1,]", "Invalid JSON at line 1, column 4: a value is expected."},
      {"[1 2]", "Invalid JSON at line 1, column 4: a comma or a closing bracket is missing."},
      {"{\"a\" 1}", "Invalid JSON at line 1, column 6: a colon is missing after a member name."},
      {"{\"a\":1,\"a\":2}", "Invalid JSON at line 1, column 8: the member \"a\" appears twice."},
      {"{1:2}", "Invalid JSON at line 1, column 2: a member name is missing."},
      {"[\n\"abc", "Invalid JSON at line 2, column 5: a string is not closed."},
      {"\"a\tb\"",
       "Invalid JSON at line 1, column 3: a control character must be escaped in a string."},
      {"\"\\x\"", "Invalid JSON at line 1, column 3: an unknown escape in a string."},
      {"\"\\u12\"",
       "Invalid JSON at line 1, column 6: a \\u escape needs four hexadecimal digits."},
      {"\"\\udc00\"", "Invalid JSON at line 1, column 8: a \\u escape is a lone low surrogate."},
      {"\"\\ud800x\"",
       "Invalid JSON at line 1, column 8: a high surrogate needs a low one after it."},
      {"01", "Invalid JSON at line 1, column 2: unexpected text after the value."},
      {"1.", "Invalid JSON at line 1, column 3: digits must follow the decimal point."},
      {"1e", "Invalid JSON at line 1, column 3: digits must follow the exponent mark."},
      {"nul", "Invalid JSON at line 1, column 1: an unknown word."},
      {"\"\xC3\"", "Invalid JSON at line 1, column 1: the text is not valid UTF-8."},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(JsonFailure(text), message) << text;
  EXPECT_EQ(JsonFailure(std::string(100, '[') + std::string(100, ']')), "parsed");
  EXPECT_EQ(JsonFailure(std::string(102, '[')),
            "Invalid JSON at line 1, column 102: nested too deeply.");
}

// Where the JSON library alone would decide otherwise: it stops at a NUL as if
// the text ended, refuses numbers beyond a double, and reports a bad token
// before the depth it stands at.
TEST(JsonTest, TheReadersOwnRulesHoldOverTheLibrarys) {
  const std::pair<std::string, const char*> cases[] = {
      {std::string("[1]\0x", 5),
       "Invalid JSON at line 1, column 4: unexpected text after the value."},
      {std::string("[1,\0]", 5), "Invalid JSON at line 1, column 4: a value is expected."},
      {"[0, -1e999]", "Invalid JSON at line 1, column 5: a number is too large."},
      {std::string(101, '[') + "x", "Invalid JSON at line 1, column 102: nested too deeply."},
      {"\xEF\xBB\xBF[1 2]",
       "Invalid JSON at line 1, column 4: a comma or a closing bracket is missing."},
  };
  for (const auto& [text, message] : cases) EXPECT_EQ(JsonFailure(text), message) << text;
  EXPECT_EQ(ParseJson("[1e308]").items[0].text, "1e308");
}

TEST(JsonTest, StringsAreWrittenSoThatTheyReadBack) {
  const std::string text = "quote \" backslash \\ newline \n tab \t bell \x07 feed \f \xC3\xA9";
  std::string json;
  AppendJsonString(json, text);
  EXPECT_EQ(json,
            "\"quote \\\" backslash \\\\ newline \\n tab \\t bell \\u0007 feed \\f \xC3\xA9\"");
  EXPECT_EQ(ParseJson(json).text, text);
}

// Elements of an array across many pieces of the input, with a body that
// spans several pieces, a character cut by the end of a piece and lines
// counted past what the reader has let go of.
std::string ManyElements(std::vector<std::string>& names) {
  std::string json = "[";
  for (int index = 0; json.size() < (size_t{1} << 20); ++index) {
    names.push_back("Card \u00e9 " + std::to_string(index));
    std::string body = index == 700 ? std::string(300000, 'b') : "line\\nbreak \\\"q\\\"";
    json += (index == 0 ? "\n " : ",\n ") + std::string("{\"name\": \"") + names.back() +
            "\", \"text\": \"" + body + "\"}";
  }
  // An "é" in the long body, cut in two by the end of the fifth piece of 64 KiB.
  const size_t cut = (size_t{5} << 16) - 1;
  EXPECT_EQ(json.substr(cut, 2), "bb");
  return json.replace(cut, 2, "\xC3\xA9");
}

struct StreamedJson {
  std::vector<std::string> names;  // of the elements taken, in order
  std::string failure;             // empty when the text was read
};

StreamedJson ReadElements(std::string_view text, int failing_element = -1) {
  StreamedJson read;
  try {
    ReadJson(PiecesOf(text), [&](JsonValue&& element) {
      if (static_cast<int>(read.names.size()) == failing_element) throw CommandError("taken badly");
      read.names.push_back(element.Member("name")->text);
    });
  } catch (const CommandError& error) {
    read.failure = error.what();
  }
  return read;
}

TEST(JsonTest, ElementsAreTakenAsTheyComeWithTheWholeTextsRules) {
  std::vector<std::string> names;
  const std::string json = ManyElements(names);
  const StreamedJson whole = ReadElements(json + "]");
  EXPECT_EQ(whole.failure, "");
  EXPECT_EQ(whole.names, names);

  const size_t lines = static_cast<size_t>(std::count(json.begin(), json.end(), '\n')) + 1;
  const size_t column = json.size() - json.rfind('\n');
  const std::string missing_comma = "Invalid JSON at line " + std::to_string(lines) + ", column " +
                                    std::to_string(column + 1) +
                                    ": a comma or a closing bracket is missing.";
  const std::string not_utf8 = "Invalid JSON at line 1, column 1: the text is not valid UTF-8.";
  struct Case {
    std::string ending;
    int failing_element;
    std::string failure;
  };
  const Case cases[] = {
      {" x]", -1, missing_comma},
      {"]", 0, "taken badly"},
      // The text's own faults come first, wherever they stand, as when it
      // was read whole before any card was taken.
      {" x]", 0, missing_comma},
      {"] \xFF", 0, not_utf8},
      {" x] \xFF", -1, not_utf8},
      {"]\xC3", -1, not_utf8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ending);
    const StreamedJson read = ReadElements(json + c.ending, c.failing_element);
    EXPECT_EQ(read.failure, c.failure);
    if (c.failing_element == 0) {
      EXPECT_TRUE(read.names.empty()) << "nothing is taken after a failure";
    }
  }
  // A fault at the start, and a byte that is no UTF-8 a megabyte later.
  const std::string early_fault = "[x" + json.substr(1) + "]";
  EXPECT_EQ(ReadElements(early_fault).failure,
            "Invalid JSON at line 1, column 2: a value is expected.");
  EXPECT_EQ(ReadElements(early_fault + "\xFF").failure, not_utf8);
}

// The first card goes to the table while most of the text is still unread.
TEST(JsonTest, TheFirstElementIsTakenBeforeTheTextIsReadWhole) {
  std::vector<std::string> names;
  const std::string json = ManyElements(names) + "]";
  ReadPiece pieces = PiecesOf(json);
  size_t read = 0;
  size_t read_at_first_element = 0;
  ReadJson(
      [&](char* into, size_t size) {
        const size_t taken = pieces(into, size);
        read += taken;
        return taken;
      },
      [&](JsonValue&& /*element*/) {
        if (read_at_first_element == 0) read_at_first_element = read;
      });
  EXPECT_EQ(read, json.size());
  EXPECT_LE(read_at_first_element, size_t{128} << 10);
}

TEST(CsvTest, ReadsQuotedFieldsAndEitherLineBreak) {
  const auto records = ParseCsv("a,\"b,c\",\"say \"\"hi\"\"\"\r\n,\"two\r\nlines\",\nlast");
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0], (CsvRecord{"a", "b,c", "say \"hi\""}));
  EXPECT_EQ(records[1], (CsvRecord{"", "two\r\nlines", ""}));
  EXPECT_EQ(records[2], (CsvRecord{"last"}));
  EXPECT_TRUE(ParseCsv("").empty());
  EXPECT_EQ(ParseCsv("x\r\n").size(), 1u) << "a final line break adds no record";
}

TEST(CsvTest, MalformedInputIsReportedWithItsLine) {
  EXPECT_EQ(CsvFailure("a\nb\"c"),
            "Invalid CSV at line 2: a quote inside a field that is not quoted.");
  EXPECT_EQ(CsvFailure("\"a\"b"),
            "Invalid CSV at line 1: a comma or a line break must follow a quoted field.");
  EXPECT_EQ(CsvFailure("x\n\"a\nb"), "Invalid CSV at line 2: a quoted field is not closed.");
}

TEST(CsvTest, RecordsAreWrittenSoThatTheyReadBack) {
  const CsvRecord record{"plain", "comma,", "quote\"", "line\nbreak", ""};
  std::string csv;
  AppendCsvRecord(csv, record);
  EXPECT_EQ(csv, "plain,\"comma,\",\"quote\"\"\",\"line\nbreak\",\r\n");
  EXPECT_EQ(ParseCsv(csv), std::vector<CsvRecord>{record});
}

// Readers that end a line at a bare CR would cut such a field in two.
TEST(CsvTest, AFieldWithALoneCarriageReturnIsQuoted) {
  const CsvRecord record{"lone\rreturn", "ends\r"};
  std::string csv;
  AppendCsvRecord(csv, record);
  EXPECT_EQ(csv, "\"lone\rreturn\",\"ends\r\"\r\n");
  EXPECT_EQ(ParseCsv(csv), std::vector<CsvRecord>{record});
}

// The reader takes its input a piece (64 KiB) at a time: records that straddle a piece, a field longer than several pieces and
// a line break split between two pieces must read back as written, and a
// fault beyond the first piece keeps its line.
TEST(CsvTest, RecordsReadBackAcrossPiecesOfTheInput) {
  std::vector<CsvRecord> written;
  std::string csv;
  size_t lines = 1;
  for (int index = 0; csv.size() < (size_t{5} << 20); ++index) {
    CsvRecord record{std::to_string(index), std::string(static_cast<size_t>(index % 977), 'x'),
                     "say \"hi\",\r\nthen go"};
    if (index == 1500) {
      // Quoted, with line breaks, across several pieces.
      for (int line = 0; line < 3000; ++line) record[1] += std::string(1000, 'y') + ",\n";
      lines += 3000;
    }
    AppendCsvRecord(csv, record);
    written.push_back(std::move(record));
    lines += 2;
  }
  EXPECT_EQ(ParseCsv(csv), written);
  csv += "a\"b\r\n";
  try {
    ParseCsv(csv);
    FAIL() << "a quote inside a field that is not quoted";
  } catch (const CommandError& error) {
    EXPECT_EQ(std::string(error.what()), "Invalid CSV at line " + std::to_string(lines) +
                                             ": a quote inside a field that is not quoted.");
  }
}

TEST(CardExchangeTest, AByteOrderMarkBeforeTheCardsIsSkipped) {
  for (const auto& [format, text] :
       {std::pair{ExchangeFormat::kJson, "\xEF\xBB\xBF[{\"name\": \"Ann\"}]"},
        std::pair{ExchangeFormat::kCsv, "\xEF\xBB\xBFname\r\nAnn\r\n"}}) {
    const std::vector<ExchangedCard> cards = ReadCards(text, format);
    ASSERT_EQ(cards.size(), 1u) << text;
    EXPECT_EQ(cards[0].name, "Ann");
  }
}

TEST(LocalTimeTest, TakesTheExportFormWithOrWithoutMilliseconds) {
  const TDateTime moment = EncodeDateTime({2009, 11, 20, 14, 30, 5, 123});
  EXPECT_EQ(FormatLocalTime(moment), "2009-11-20T14:30:05.123");
  EXPECT_EQ(ParseLocalTime("2009-11-20T14:30:05.123"), moment);
  EXPECT_EQ(ParseLocalTime("2009-11-20T14:30:05"), EncodeDateTime({2009, 11, 20, 14, 30, 5, 0}));
  EXPECT_EQ(ParseLocalTime("2024-02-29T23:59:59"), EncodeDateTime({2024, 2, 29, 23, 59, 59, 0}));
  for (const char* text :
       {"", "2009-11-20", "2009-11-20 14:30:05", "2009-11-20T14:30:05.12", "2009-11-20T14:30:05.",
        "2009-11-20T14:30:05Z", "2023-02-29T00:00:00", "2009-13-01T00:00:00", "2009-11-20T24:00:00",
        "2009-11-20T14:60:00", "0000-01-01T00:00:00", "+009-11-20T14:30:05"}) {
    EXPECT_FALSE(ParseLocalTime(text)) << text;
  }
}

// Leap years by the Gregorian rules, proleptic back to year 1, and the first
// and last moments the tool can show.
TEST(LocalTimeTest, KnowsTheCalendarFromYearOneTo9999) {
  const std::pair<const char*, bool> cases[] = {
      {"0001-01-01T00:00:00.000", true},  {"0001-01-01T12:00:00.000", true},
      {"9999-12-31T23:59:59.999", true},  {"2000-02-29T00:00:00.000", true},
      {"1900-02-29T00:00:00.000", false}, {"0004-02-29T00:00:00.000", true},
      {"1899-12-29T06:00:00.000", true},  {"2009-04-31T00:00:00.000", false},
      {"2009-00-10T00:00:00.000", false}, {"2009-01-00T00:00:00.000", false},
  };
  for (const auto& [text, exists] : cases) {
    const std::optional<TDateTime> moment = ParseLocalTime(text);
    EXPECT_EQ(moment.has_value(), exists) << text;
    if (moment) {
      EXPECT_EQ(FormatLocalTime(*moment), text);
    }
  }
  EXPECT_EQ(ParseLocalTime("1899-12-29T06:00:00"), -1.25);
  EXPECT_FALSE(FormatLocalTime(kLastValidDay + 1));
}

}  // namespace
}  // namespace notavo::cli
