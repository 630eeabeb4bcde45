#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/csv.h"

namespace notavo::cli {

// A card as export writes it and import reads it. Texts are UTF-8; a value
// that is absent is null. Import takes name, text and created and ignores id
// and status.
struct ExchangedCard {
  std::optional<int32_t> id;
  std::optional<std::string> name;
  std::optional<std::string> text;
  std::optional<std::string> created;  // local time, "YYYY-MM-DDTHH:MM:SS.mmm"
  int status = 0;                      // the row status: 0 unchanged, 1 modified, ...
};

enum class ExchangeFormat { kJson, kCsv };

// Writes cards in export's shape, one at a time as they come, into a text
// that Finish ends and gives. JSON: an array with one object per card,
// members id, name, text, created and status. CSV (RFC 4180): the header
// id,name,text,created,status, then one record per card; a null is an empty
// field.
class CardWriter {
 public:
  explicit CardWriter(ExchangeFormat format);
  void Write(const ExchangedCard& card);
  std::string Finish() &&;

 private:
  void WriteJson(const ExchangedCard& card);

  ExchangeFormat format_;
  std::string text_;
  size_t written_ = 0;
};

// Reads cards in export's shape, handing each to `take` in the input's order
// as soon as it is read, a record or an element at a time, so that the cards
// are never all held at once. JSON members and CSV columns other than those
// five are refused, as are values of the wrong kind; the CSV header must name
// a name column. Failures raise CommandError naming the card; the cards
// before it have been taken. A JSON text that is not JSON fails as such even
// where a card before the fault failed (json.h's ReadJson).
using TakeCard = std::function<void(ExchangedCard&& card)>;
void ReadCards(const ReadPiece& read, ExchangeFormat format, const TakeCard& take);
// The same from a whole text, into a list.
std::vector<ExchangedCard> ReadCards(std::string_view text, ExchangeFormat format);

}  // namespace notavo::cli
