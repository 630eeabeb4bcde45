// A load learns what the characters of each text it stores are, so that the
// first search after it need not read every text to learn it: what it
// learns must never change what a search finds, before or after the cards
// change.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "card_file_fixture.h"
#include "query/search_pattern.h"

namespace notavo::testing {
namespace {

class LoadedTextCharactersTest : public CardFileTest {
 protected:
  // The IDs of the cards whose name or body the search finds.
  std::vector<int> Found(const std::string& text) {
    cards->SetSearch(std::make_shared<const SearchPattern>(text), {kCardName, kCardText},
                     FilterChange::kReplaces);
    cards->SetFiltered(true);
    std::vector<int> ids;
    for (cards->First(); !cards->Eof(); cards->Next()) ids.push_back(Field(kCardId).AsInteger());
    cards->SetFiltered(false);
    return ids;
  }

  // The same by the search's full rule, card by card.
  std::vector<int> FoundByFullRule(const std::string& text) {
    const SearchPattern search(text);
    std::vector<int> ids;
    for (cards->First(); !cards->Eof(); cards->Next()) {
      if (!search.HitsIn(Field(kCardName).AsString()).empty() ||
          !search.HitsIn(Field(kCardText).AsString()).empty())
        ids.push_back(Field(kCardId).AsInteger());
    }
    return ids;
  }

  void ExpectFoundAsByTheFullRule(const std::vector<std::string>& texts) {
    for (const std::string& text : texts) EXPECT_EQ(Found(text), FoundByFullRule(text)) << text;
  }

  void SetBody(int id, std::string_view body) {
    ASSERT_TRUE(cards->Locate(kCardId, {Variant(id)}, 0));
    cards->Edit();
    Field(kCardText).SetAsString(body);
    cards->Post();
  }
};

const std::vector<std::string> kTexts = {"k",   "kelvin", "ss",  "straße", "é",  "e",
                                         "г",   "ГОРОД",  "ł",   "a?",     "*b", "\u200d",
                                         "ОД ", "д",      "café"};

// Names cut to their 50 characters and at a NUL, texts of every kind of
// character, and a text an older version wrote in Windows-1252 in the form
// that otherwise holds ASCII alone.
TEST_F(LoadedTextCharactersTest, LoadedCardsAreFoundAsByTheFullRule) {
  AddCard("plain ascii", "A body of ASCII alone, ss and k");
  AddCard("город", "ГОРОД и Город, город\u200d");
  AddCard("Łódź", "gęślą jaźń, ł");
  AddCard("Kelvin", "273 \u212aelvin");
  AddCard("Straße", "cafe\u0301 noir");
  AddCard("Windows-1252", "cafX au lait");
  AddCard(std::string(60, 'x') + "\u0433", "\u0433\u0301");
  AddCard(std::string("before\0after", 12), std::string("b\0c", 3));
  Load(Save());
  ExpectFoundAsByTheFullRule(kTexts);

  // Older versions wrote Windows-1252 in the short form: "cafX" becomes "café".
  std::string saved = Save();
  const size_t marker = saved.find("cafX");
  ASSERT_NE(marker, std::string::npos);
  saved[marker + 3] = '\xE9';
  Load(saved);
  ExpectFoundAsByTheFullRule({"é", "e", "caf"});
}

// Edits, deletes and new cards after the load: what it learnt of a card's
// texts goes when the card changes, and a new card in a freed slot is not
// taken for the one that was there.
TEST_F(LoadedTextCharactersTest, WhatALoadLearntGoesWhenTheCardsChange) {
  AddCard("one", "plain");
  AddCard("two", "plain too");
  AddCard("three", "ГОРОД");
  Load(Save());
  SetBody(1, "\u212a is a kelvin sign");
  ExpectFoundAsByTheFullRule({"kelvin", "k is", "город"});
  SetBody(3, "Город");
  ExpectFoundAsByTheFullRule({"kelvin", "ГОРОД"});
  ASSERT_TRUE(cards->Locate(kCardId, {Variant(2)}, 0));
  cards->Delete();
  AddCard("four", "\u212a again");
  AddCard("five", "город");
  ExpectFoundAsByTheFullRule({"kelvin", "k again", "ГОРОД"});
}

}  // namespace
}  // namespace notavo::testing
