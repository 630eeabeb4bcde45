// Arbitrary bytes as a file to import, read as JSON and as CSV: only the
// tool's own refusal may come out, and what was read writes back and reads
// again to the same cards.
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/card_exchange.h"
#include "cli/cli_errors.h"

namespace {

void RoundTrip(std::string_view text, notavo::cli::ExchangeFormat format) {
  std::vector<notavo::cli::ExchangedCard> cards;
  try {
    cards = notavo::cli::ReadCards(text, format);
  } catch (const notavo::cli::CommandError&) {
    return;
  }
  notavo::cli::CardWriter writer(format);
  for (const notavo::cli::ExchangedCard& card : cards) writer.Write(card);
  const auto again = notavo::cli::ReadCards(std::move(writer).Finish(), format);
  if (again.size() != cards.size()) __builtin_trap();
  for (size_t i = 0; i < cards.size(); ++i) {
    if (again[i].name != cards[i].name || again[i].text != cards[i].text) __builtin_trap();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RoundTrip(text, notavo::cli::ExchangeFormat::kJson);
  RoundTrip(text, notavo::cli::ExchangeFormat::kCsv);
  return 0;
}
