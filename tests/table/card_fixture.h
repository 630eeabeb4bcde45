#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "cards/card_table.h"
#include "table/date_time.h"

namespace notavo::testing {

// An open card table with helpers that go through the framework as the
// window does: append, set the fields, post.
class CardTableTest : public ::testing::Test {
 protected:
  void SetUp() override { cards = CreateCardTable(); }

  TField& Field(std::string_view name) { return cards->FieldByName(name); }

  int AddCard(std::string_view name, std::string_view body = {}) {
    cards->SetAutoIncMinValue(1);
    cards->Append();
    Field(kCardName).SetAsString(name);
    Field(kCardDateCreated).SetAsDateTime(EncodeDateTime({2026, 12, 12, 10, 30, 0, 0}));
    if (!body.empty()) Field(kCardText).SetAsString(body);
    cards->Post();
    return Field(kCardId).AsInteger();
  }

  std::string CurrentName() { return Field(kCardName).AsString(); }

  std::unique_ptr<TzebMemTable> cards;
};

}  // namespace notavo::testing
