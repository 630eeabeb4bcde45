/*
 * Gives the filter tests a catalog of the card table's fields, a FakeCard holding one record's
 * values, and FakeRecord, which answers the evaluator's FilterRecord calls from such a card. Parse
 * turns filter text into a tree against CardCatalog, Accepts parses and then evaluates it for one
 * card, and MessageOf captures an expected exception's message. Every FakeRecord call overwrites
 * its single text buffer, so an evaluator that keeps a view across calls reads '#' characters or
 * another field's text.
 */
#pragma once

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "query/filter_evaluator.h"
#include "query/filter_field_catalog.h"
#include "query/filter_parser.h"
#include "query/filter_record.h"
#include "query/query_errors.h"

namespace notavo::testing {

// A card of the card table with two extra fields for the other value kinds.
struct FakeCard {
  std::optional<int> id = 1;
  std::optional<std::string> name = "Smith";
  std::string text;  // a memo: empty, never null
  // The filter tests read 45000.5 as day 45000 at half a day, that is noon.
  std::optional<double> created = 45'000.5;
  std::optional<bool> done;
  std::optional<double> price;
};

// Numbering starts at 1, and the numbers must match those given in CardCatalog.
enum FakeField { kId = 1, kName, kText, kCreated, kDone, kPrice };

inline FilterFieldCatalog CardCatalog() {
  // LOOKED_UP is a lookup field with number 0; it has no FakeField and no value in FakeCard.
  return FilterFieldCatalog(
      "zebCards", {{"ID", kId, FieldType::ftAutoInc, 0, FieldKind::fkData},
                   {"NAME", kName, FieldType::ftString, 50, FieldKind::fkData},
                   {"TEXT", kText, FieldType::ftMemo, 0, FieldKind::fkData},
                   {"DATE_CREATED", kCreated, FieldType::ftDateTime, 0, FieldKind::fkData},
                   {"DONE", kDone, FieldType::ftBoolean, 0, FieldKind::fkData},
                   {"PRICE", kPrice, FieldType::ftFloat, 0, FieldKind::fkData},
                   {"LOOKED_UP", 0, FieldType::ftString, 20, FieldKind::fkLookup}});
}

// Hands out text through one buffer that every call overwrites, so a view
// kept past the next call shows the wrong text.
class FakeRecord : public FilterRecord {
 public:
  explicit FakeRecord(FakeCard card) : card_(std::move(card)) {}

  bool IsNull(int field) override {
    Scribble();
    switch (field) {
      case kId:
        return !card_.id;
      case kName:
        return !card_.name;
      case kCreated:
        return !card_.created;
      case kDone:
        return !card_.done;
      case kPrice:
        return !card_.price;
      default:
        // TEXT and any unknown field are never null.
        return false;
    }
  }
  int64_t GetInteger(int) override {
    Scribble();
    // Dereferences without a check, so the evaluator must ask IsNull first.
    return *card_.id;
  }
  double GetFloat(int) override {
    Scribble();
    return *card_.price;
  }
  double GetDateTime(int) override {
    Scribble();
    return *card_.created;
  }
  bool GetBoolean(int) override {
    Scribble();
    return *card_.done;
  }
  std::string_view GetText(int field) override {
    Scribble();
    // Any field other than NAME returns the memo text.
    buffer_ = field == kName ? *card_.name : card_.text;
    return buffer_;
  }

 private:
  // Overwrites only the old contents; GetText's assignment then puts in the new text.
  void Scribble() { std::fill(buffer_.begin(), buffer_.end(), '#'); }

  FakeCard card_;
  std::string buffer_;
};

inline FakeCard Named(std::string name) {
  FakeCard card;
  card.name = std::move(name);
  return card;
}

inline FakeCard WithText(std::string text) {
  FakeCard card;
  card.text = std::move(text);
  return card;
}

inline std::unique_ptr<FilterTree> Parse(std::string_view filter, FilterOptions options = {},
                                         const FormatSettings& formats = {}) {
  return ParseFilterText(CardCatalog(), filter, options, formats);
}

inline bool Accepts(std::string_view filter, FakeCard card, FilterOptions options = {}) {
  const auto tree = Parse(filter, options);
  FakeRecord record(std::move(card));
  // The tree and the record are built anew on every call.
  return EvaluateFilterTree(*tree, record);
}

// The message of the exception of type E that `action` raises, or "no error".
template <typename E, typename Action>
std::string MessageOf(Action action) {
  try {
    // Exceptions that are not of type E pass on to the caller.
    action();
  } catch (const E& error) {
    return error.what();
  }
  return "no error";
}

}  // namespace notavo::testing
