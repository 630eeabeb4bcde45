#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "card_fixture.h"
#include "query/search_pattern.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

class TableFilterTest : public CardTableTest {
 protected:
  void SetUp() override {
    CardTableTest::SetUp();
    AddCard("Anna Smith", "likes apples");
    AddCard("Bob", "bananas");
    AddCard("carl smithson", "Apples and pears");
    AddCard("Dora", "");
  }

  void Search(const std::string& pattern, const char* field = "NAME",
              FilterChange change = FilterChange::kReplaces) {
    cards->SetFilter(std::string("UPPER( ") + field + " ) LIKE UPPER( '*" + pattern + "*' )",
                     change);
    cards->SetFiltered(true);
  }

  std::vector<std::string> VisibleNames() {
    std::vector<std::string> names;
    for (cards->First(); !cards->Eof(); cards->Next()) names.push_back(CurrentName());
    return names;
  }
};

TEST_F(TableFilterTest, TheSearchBarFilterFindsNamesAndBodiesInAnyCase) {
  Search("SMITH");
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Anna Smith", "carl smithson"}));
  EXPECT_EQ(cards->RecordCount(), 2);
  Search("apples", "TEXT");
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Anna Smith", "carl smithson"}));
  Search("zzz");
  EXPECT_EQ(cards->RecordCount(), 0);
  EXPECT_TRUE(cards->IsEmpty());
  cards->SetFiltered(false);
  EXPECT_EQ(cards->RecordCount(), 4);
  EXPECT_EQ(CurrentName(), "Anna Smith") << "switching off moves to the first card";
}

TEST_F(TableFilterTest, AssigningAFilterMovesToTheFirstVisibleCard) {
  cards->Last();
  Search("o");
  EXPECT_EQ(CurrentName(), "Bob");
  EXPECT_EQ(cards->RecNo(), 2);
  cards->Next();
  EXPECT_EQ(CurrentName(), "carl smithson");
  EXPECT_EQ(cards->RecNo(), 3);
  cards->Next();
  EXPECT_EQ(CurrentName(), "Dora");
  EXPECT_EQ(cards->RecNo(), 4);
}

TEST_F(TableFilterTest, DeletingUnderAFilterStaysAmongVisibleCards) {
  Search("smith");
  cards->Delete();
  EXPECT_EQ(CurrentName(), "carl smithson");
  cards->Delete();
  EXPECT_TRUE(cards->IsEmpty());
  cards->SetFiltered(false);
  EXPECT_EQ(cards->RecordCount(), 2);
}

TEST_F(TableFilterTest, APendingEditIsPostedWhenTheFilterChanges) {
  cards->First();
  cards->Edit();
  Field(kCardName).SetAsString("Anna Jones");
  Search("jones");
  EXPECT_EQ(cards->State(), TDataSetState::dsBrowse);
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Anna Jones"}));
}

TEST_F(TableFilterTest, AFailedParseKeepsTheTextAndRaisesTheMessage) {
  try {
    Search("O'Brien's");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "')' or ',' expected but 'Brien' found");
  }
  EXPECT_EQ(cards->Filter(), "UPPER( NAME ) LIKE UPPER( '*O'Brien's*' )");
  EXPECT_FALSE(cards->Filtered()) << "filtering is not switched on after the failed assignment";
  EXPECT_EQ(cards->RecordCount(), 4);
  Search("O'Brien");
  EXPECT_EQ(cards->RecordCount(), 0);
}

TEST_F(TableFilterTest, ABadPatternFailsWhenRowsAreTested) {
  EXPECT_THROW(Search("["), Exception);
}

TEST_F(TableFilterTest, AFilterSetWhileClosedIsParsedAtOpen) {
  cards->Close();
  cards->SetFilter("ID > 100");
  cards->SetFiltered(true);
  cards->Open();
  EXPECT_TRUE(cards->NeedsFiltering());
  EXPECT_EQ(cards->Filter(), "ID > 100");
}

TEST_F(TableFilterTest, ACardThatChangesIsTestedAgain) {
  Search("smith");
  ASSERT_EQ(cards->RecordCount(), 2);
  cards->First();
  cards->Edit();
  Field(kCardName).SetAsString("Anna Jones");
  cards->Post();
  EXPECT_EQ(VisibleNames(), std::vector<std::string>{"carl smithson"});
  AddCard("Eve Smith");
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"carl smithson", "Eve Smith"}));
  // the rows after a deleted one stand apart from their slots
  cards->First();
  cards->Delete();
  EXPECT_EQ(cards->VisibilityInOrder(), (std::vector<bool>{false, false, false, true}));
}

// The table keeps, from one search to the next, whether each body needs the
// full rule (a Kelvin sign is a K to a search); a body that changes is looked
// at again, whatever the searches in between.
TEST_F(TableFilterTest, WhatASearchLearntOfACardsTextGoesWhenTheCardChanges) {
  const auto search = [this](const char* text) {
    cards->SetSearch(std::make_shared<const SearchPattern>(text), {"TEXT"},
                     FilterChange::kReplaces);
    cards->SetFiltered(true);
  };
  search("kelvin");
  EXPECT_EQ(cards->RecordCount(), 0) << "no body holds it yet";
  search("x");
  cards->SetFiltered(false);
  ASSERT_TRUE(cards->Locate(kCardName, {Variant(std::string("Bob"))}, 0));
  cards->Edit();
  Field(kCardText).SetAsString("\u212A is a kelvin sign");
  cards->Post();
  search("kel");
  EXPECT_EQ(VisibleNames(), std::vector<std::string>{"Bob"});
  search("k is");
  EXPECT_EQ(VisibleNames(), std::vector<std::string>{"Bob"}) << "the sign, folded, is a k";
  cards->SetFiltered(false);
  ASSERT_TRUE(cards->Locate(kCardName, {Variant(std::string("Bob"))}, 0));
  cards->Edit();
  Field(kCardText).SetAsString("plain again");
  cards->Post();
  search("k is");
  EXPECT_EQ(VisibleNames(), std::vector<std::string>{});
}

// The caller vouches that a narrowing filter passes no card the last one held
// back, and those cards are not tested again. "a" is no narrowing of "bob",
// which shows which cards were tested.
TEST_F(TableFilterTest, ANarrowingFilterTestsOnlyTheCardsTheLastOneLetThrough) {
  Search("bob");
  Search("a", "NAME", FilterChange::kNarrows);
  EXPECT_EQ(cards->RecordCount(), 0);
  Search("o");
  Search("a", "NAME", FilterChange::kNarrows);
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"carl smithson", "Dora"}));
  // Only what a text filter said is kept.
  cards->SetFilter("ID = 2");
  Search("a", "NAME", FilterChange::kNarrows);
  EXPECT_EQ(cards->RecordCount(), 3);
}

// A post or a delete forgets what the filter said of that one card; the
// others keep their answers, unless more cards changed unheard than the
// table keeps track of. "a" is no narrowing of "bob", which shows which cards were tested.
TEST_F(TableFilterTest, AChangeOfOneCardTestsThatCardAlone) {
  Search("bob");
  Search("a", "NAME", FilterChange::kNarrows);
  cards->SetFiltered(false);
  ASSERT_TRUE(cards->Locate(kCardId, {Variant(int64_t{4})}, 0));
  cards->Edit();
  Field(kCardText).SetAsString("edited");
  cards->Post();
  cards->SetFiltered(true);
  EXPECT_EQ(VisibleNames(), std::vector<std::string>{"Dora"});
  AddCard("Hank");
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Dora", "Hank"}));
  // Zed takes the slot Dora leaves, not her answer.
  cards->First();
  cards->Delete();
  AddCard("Zed");
  EXPECT_EQ(VisibleNames(), std::vector<std::string>{"Hank"});
  cards->SetFiltered(false);
  for (int i = 0; i < 20; ++i) AddCard("Item " + std::to_string(i));
  cards->SetFiltered(true);
  EXPECT_EQ(VisibleNames(), (std::vector<std::string>{"Anna Smith", "carl smithson", "Hank"}));
}

// Enough cards for the test to be shared out among threads.
TEST_F(TableFilterTest, ManyCardsAreTestedTogetherWithTheSameAnswers) {
  constexpr int kCards = 20'000;
  for (int i = 0; i < kCards; ++i) {
    AddCard("Card " + std::to_string(i), i % 7 == 0 ? "a Hit" : "a miss");
  }
  Search("hit", "TEXT");
  constexpr int kHits = (kCards + 6) / 7;
  EXPECT_EQ(CurrentName(), "Card 0");
  EXPECT_EQ(cards->RecordCount(), kHits);
  const std::vector<bool> visible = cards->VisibilityInOrder();
  EXPECT_EQ(std::count(visible.begin(), visible.end(), true), kHits);
  EXPECT_TRUE(visible[4]) << "Card 0, after the four cards of every test";
  cards->SetFiltered(false);
  EXPECT_THROW(Search("[", "TEXT"), Exception);
  EXPECT_THROW(cards->VisibilityInOrder(), Exception);
}

TEST_F(TableFilterTest, FindingWithAFilterThatIsOff) {
  cards->SetFilter("ID = 3");
  EXPECT_EQ(cards->RecordCount(), 4);
  EXPECT_TRUE(cards->FindFirst());
  EXPECT_EQ(CurrentName(), "carl smithson");
}

}  // namespace
}  // namespace notavo::testing
