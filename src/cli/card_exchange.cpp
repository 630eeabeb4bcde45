/*
 * Converts cards to and from the JSON and CSV shapes that export writes. CardWriter appends each
 * card to one growing text as Write is called and counts them, so JSON gets its brackets and
 * commas right; Finish, callable once on an rvalue, closes the text and hands it over. ReadCards
 * streams the input through ReadJson or CsvReader and hands each card to the callback as soon as
 * it is parsed, checking names against the same five column names the writer uses. A bad card
 * raises CommandError numbered from 1, after the cards before it were already taken.
 */
#include "cli/card_exchange.h"

#include <algorithm>
#include <array>
#include <utility>

#include "cli/cli_errors.h"
#include "cli/csv.h"
#include "cli/json.h"
#include "text/escaped_text.h"

namespace notavo::cli {

namespace {

// The five names in the order export writes them. The writer's CSV header and both readers' checks
// for unknown names use this one list, so a name added here is accepted on import at once.
constexpr std::array<std::string_view, 5> kColumns = {"id", "name", "text", "created", "status"};

[[noreturn]] void FailCard(size_t number, const std::string& what) {
  throw CommandError("Card " + std::to_string(number) + " of the import: " + what);
}

void AppendJsonText(std::string& out, const std::optional<std::string>& text) {
  if (text) {
    AppendJsonString(out, *text);
  } else {
    out += "null";
  }
}

// Takes the member's text out of the object: the document shrinks as its
// cards go into the table.
std::optional<std::string> TakeJsonText(JsonValue& object, std::string_view member,
                                        size_t number) {
  JsonValue* value = object.Member(member);
  // A missing member and an explicit null both read as absent; any kind other than a string fails
  // the card.
  if (value == nullptr || value->kind == JsonValue::Kind::kNull) return std::nullopt;
  if (value->kind != JsonValue::Kind::kString) {
    FailCard(number, "\"" + std::string(member) + "\" must be a string or null.");
  }
  return std::exchange(value->text, {});
}

// The cards are taken as the array's elements come, so that the text and
// its cards are never all held at once. What the text holds outside the
// array's elements (a document that is no array) is known only at its end.
void ReadJsonCards(const ReadPiece& read, const TakeCard& take) {
  size_t number = 0;
  const auto take_element = [&](JsonValue&& item) {
    ++number;
    if (item.kind != JsonValue::Kind::kObject) FailCard(number, "it is not a JSON object.");
    // All member names are checked before any value is taken, so id and status pass and are then
    // dropped, while a misspelled member fails the card.
    for (const std::string& name : item.member_names) {
      if (std::find(kColumns.begin(), kColumns.end(), name) == kColumns.end()) {
        FailCard(number, "unknown member \"" + EscapeControlCharacters(name) + "\".");
      }
    }
    ExchangedCard card;
    card.name = TakeJsonText(item, "name", number);
    card.text = TakeJsonText(item, "text", number);
    card.created = TakeJsonText(item, "created", number);
    take(std::move(card));
  };
  if (ReadJson(read, take_element).kind != JsonValue::Kind::kArray) {
    throw CommandError("The cards to import must be a JSON array of objects.");
  }
}

void ReadCsv(const ReadPiece& read, const TakeCard& take) {
  CsvReader reader(read);
  CsvRecord header;
  if (!reader.Next(header)) throw CommandError("The CSV has no header record.");
  for (size_t column = 0; column < header.size(); ++column) {
    if (std::find(kColumns.begin(), kColumns.end(), header[column]) == kColumns.end()) {
      throw CommandError("The CSV header names an unknown column \"" +
                         EscapeControlCharacters(header[column]) + "\".");
    }
    // Searches only the columns before this one, so the second occurrence is the one reported: for
    // the header name,text,name the check fails at column 2. It also keeps name, text and created
    // in distinct columns, which the moves out of the record below rely on.
    if (std::find(header.begin(), header.begin() + static_cast<long>(column), header[column]) !=
        header.begin() + static_cast<long>(column)) {
      throw CommandError("The CSV header names the column \"" +
                         EscapeControlCharacters(header[column]) + "\" twice.");
    }
  }
  const auto column_of = [&](std::string_view name) {
    return std::find(header.begin(), header.end(), name) - header.begin();
  };
  const auto name_column = static_cast<size_t>(column_of("name"));
  if (name_column == header.size()) throw CommandError("The CSV header has no name column.");
  const auto text_column = static_cast<size_t>(column_of("text"));
  // Text and created may be missing. Their index then equals header.size(), and field() returns
  // null for them.
  const auto created_column = static_cast<size_t>(column_of("created"));

  CsvRecord record;
  for (size_t index = 1; reader.Next(record); ++index) {
    if (record.size() != header.size()) {
      FailCard(index, "it has " + std::to_string(record.size()) + " fields; the header has " +
                          std::to_string(header.size()) + ".");
    }
    auto field = [&](size_t column) -> std::optional<std::string> {
      // An empty field reads as absent, so an empty text imports as no body, the same as a missing
      // text column.
      if (column >= record.size() || record[column].empty()) return std::nullopt;
      return std::move(record[column]);
    };
    ExchangedCard card;
    // The name column always exists, so the name is never absent here; an empty field stays an
    // empty string for the caller's name check.
    card.name = std::move(record[name_column]);
    card.text = field(text_column);
    card.created = field(created_column);
    take(std::move(card));
  }
}

}  // namespace

CardWriter::CardWriter(ExchangeFormat format) : format_(format) {
  // The header is written at once, so a CSV export of no cards is the header record alone.
  if (format_ == ExchangeFormat::kCsv) {
    AppendCsvRecord(text_, CsvRecord(kColumns.begin(), kColumns.end()));
  }
}

void CardWriter::Write(const ExchangedCard& card) {
  if (format_ == ExchangeFormat::kJson) {
    WriteJson(card);
  } else {
    AppendCsvRecord(
        text_, {card.id ? std::to_string(*card.id) : "", card.name.value_or(""),
                card.text.value_or(""), card.created.value_or(""), std::to_string(card.status)});
  }
  ++written_;
}

void CardWriter::WriteJson(const ExchangedCard& card) {
  // The first card opens the array and each later one starts with a comma. No line break follows
  // an object, so Finish decides how the last one ends.
  text_ += written_ == 0 ? "[\n" : ",\n";
  text_ += "  {\"id\": ";
  text_ += card.id ? std::to_string(*card.id) : "null";
  text_ += ", \"name\": ";
  AppendJsonText(text_, card.name);
  text_ += ", \"text\": ";
  AppendJsonText(text_, card.text);
  text_ += ", \"created\": ";
  AppendJsonText(text_, card.created);
  text_ += ", \"status\": " + std::to_string(card.status) + "}";
}

std::string CardWriter::Finish() && {
  // No cards give "[]\n"; two give "[\n  {...},\n  {...}\n]\n". CSV needs no closing.
  if (format_ == ExchangeFormat::kJson) text_ += written_ == 0 ? "[]\n" : "\n]\n";
  return std::move(text_);
}

void ReadCards(const ReadPiece& read, ExchangeFormat format, const TakeCard& take) {
  if (format == ExchangeFormat::kJson) {
    ReadJsonCards(read, take);
  } else {
    ReadCsv(read, take);
  }
}

// Runs the streaming reader over the whole text, so the same checks and failures apply; on a
// failure the cards gathered so far go with the vector.
std::vector<ExchangedCard> ReadCards(std::string_view text, ExchangeFormat format) {
  std::vector<ExchangedCard> cards;
  ReadCards(PiecesOf(text), format,
            [&cards](ExchangedCard&& card) { cards.push_back(std::move(card)); });
  return cards;
}

}  // namespace notavo::cli
