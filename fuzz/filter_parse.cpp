// Feeds arbitrary filter texts through parsing and evaluation, and arbitrary
// patterns through the LIKE matcher. Only the system's own exceptions may
// come out.
//
// Input: one flag byte (bit 0 case-insensitive, bit 1 no partial compare,
// bit 2 decimal comma), then the filter text, a name and a body, divided by
// 0xFF bytes. The name also serves as a LIKE pattern for the body.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "query/filter_evaluator.h"
#include "query/filter_parser.h"
#include "query/mask_matcher.h"
#include "table/errors.h"

namespace {

using notavo::FieldKind;
using notavo::FieldType;

enum Field { kId = 1, kName, kText, kCreated, kDone, kPrice };

// Every text comes from a fresh allocation that the next call frees, so a
// view kept too long shows up as a use after free.
class FuzzRecord : public notavo::FilterRecord {
 public:
  FuzzRecord(std::optional<std::string> name, std::string text, bool nulls)
      : name_(std::move(name)), text_(std::move(text)), nulls_(nulls) {}

  bool IsNull(int field) override {
    buffer_.reset();
    return field == kName ? !name_ : nulls_;
  }
  int64_t GetInteger(int) override {
    buffer_.reset();
    return 42;
  }
  double GetFloat(int) override {
    buffer_.reset();
    return -2.5;
  }
  double GetDateTime(int) override {
    buffer_.reset();
    return 45000.75;
  }
  bool GetBoolean(int) override {
    buffer_.reset();
    return true;
  }
  std::string_view GetText(int field) override {
    const std::string& source = field == kName ? *name_ : text_;
    buffer_ = std::make_unique<char[]>(source.size() + 1);
    source.copy(buffer_.get(), source.size());
    return {buffer_.get(), source.size()};
  }

 private:
  std::optional<std::string> name_;
  std::string text_;
  bool nulls_;
  std::unique_ptr<char[]> buffer_;
};

const notavo::FilterFieldCatalog& Catalog() {
  static const notavo::FilterFieldCatalog catalog(
      "zebCards", {{"ID", kId, FieldType::ftAutoInc, 0, FieldKind::fkData},
                   {"NAME", kName, FieldType::ftString, 50, FieldKind::fkData},
                   {"TEXT", kText, FieldType::ftMemo, 0, FieldKind::fkData},
                   {"DATE_CREATED", kCreated, FieldType::ftDateTime, 0, FieldKind::fkData},
                   {"DONE", kDone, FieldType::ftBoolean, 0, FieldKind::fkData},
                   {"PRICE", kPrice, FieldType::ftFloat, 0, FieldKind::fkData}});
  return catalog;
}

std::vector<std::string_view> Split(std::string_view input) {
  std::vector<std::string_view> parts;
  while (parts.size() < 2) {
    const size_t cut = input.find('\xFF');
    if (cut == input.npos) break;
    parts.push_back(input.substr(0, cut));
    input.remove_prefix(cut + 1);
  }
  parts.push_back(input);
  while (parts.size() < 3) parts.emplace_back();
  return parts;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t flags = data[0];
  const auto parts = Split(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));

  notavo::FilterOptions options;
  if ((flags & 3) == 1) options = {notavo::FilterOption::foCaseInsensitive};
  if ((flags & 3) == 2) options = {notavo::FilterOption::foNoPartialCompare};
  if ((flags & 3) == 3)
    options = {notavo::FilterOption::foCaseInsensitive, notavo::FilterOption::foNoPartialCompare};
  notavo::FormatSettings formats;
  if (flags & 4) {
    formats.decimal_separator = ',';
    formats.date_separator = '.';
    formats.short_date_format = "dd/mm/yyyy";
  }

  std::unique_ptr<notavo::FilterTree> tree;
  try {
    tree = notavo::ParseFilterText(Catalog(), parts[0], options, formats);
  } catch (const notavo::Exception&) {
  }
  if (tree) {
    FuzzRecord records[] = {{std::string(parts[1]), std::string(parts[2]), false},
                            {std::nullopt, std::string(), true}};
    for (FuzzRecord& record : records) {
      try {
        notavo::EvaluateFilterTree(*tree, record);
      } catch (const notavo::Exception&) {
      }
    }
  }
  try {
    notavo::MatchMask(parts[2], parts[1]);
  } catch (const notavo::Exception&) {
  }
  return 0;
}
