/*
 * Tests the indexes of the in-memory card table. The cases cover defining indexes and selecting
 * them by name or by field list, and keeping every index ordered through inserts, edits and
 * deletes. They also cover key options, null keys, unique indexes, bad definitions, bookmark
 * order, and rebuilding an index that missed changes. The IndexTest helpers read names in two
 * ways: by walking the cursor through the selected index, or straight from an index's References
 * array. The second way lets a test inspect an index that is not selected.
 */
#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "card_fixture.h"
#include "table/errors.h"

namespace notavo::testing {
namespace {

using Names = std::vector<std::string>;

class IndexTest : public CardTableTest {
 protected:
  // The names as the cursor walks the current index.
  Names Walk() {
    Names names;
    // Leaves the cursor at Eof after the last row; one check later expects the current record to
    // be where such a walk ended.
    for (cards->First(); !cards->Eof(); cards->Next()) names.push_back(CurrentName());
    return names;
  }

  Names NamesIn(const TzebIndex& index) {
    Names names;
    // Reads the stored order directly, without moving the cursor or selecting the index.
    for (TzebRow* row : index.References) {
      names.emplace_back(cards->FieldText(row, Field(kCardName)));
    }
    return names;
  }

  // Find's result is dereferenced unchecked, so the named index must exist.
  TzebIndex& Index(std::string_view name) { return *cards->Indexes().Find(name); }

  void GoTo(std::string_view name) {
    // Asserts inside a helper, so a failed Locate ends only this helper; the calling test
    // continues on whatever record is current.
    ASSERT_TRUE(cards->Locate(kCardName, {std::string(name)}, 0));
  }

  void Rename(std::string_view name) {
    // Renames whichever record is current; in a sorted index the record may then move.
    cards->Edit();
    Field(kCardName).SetAsString(name);
    cards->Post();
  }

  void AddCards(std::initializer_list<const char*> names) {
    for (const char* name : names) AddCard(name);
  }
};

TEST_F(IndexTest, ASortedIndexOrdersTheRowsAndKeepsTheCurrentRecordAcrossSwitches) {
  // Adding an index keeps the stored order. SetIndexName matches names case-insensitively (BYNAME
  // finds byName) and keeps the current record, whose RecNo becomes its place in the new order: A
  // is record 2 as stored but 1 by name.
  AddCards({"C", "A", "B"});
  cards->IndexDefs().Add("byName", "NAME");
  EXPECT_EQ(Walk(), (Names{"C", "A", "B"})) << "adding an index does not select it";

  cards->SetRecNo(2);
  cards->SetIndexName("BYNAME");
  EXPECT_EQ(CurrentName(), "A");
  EXPECT_EQ(cards->RecNo(), 1);
  EXPECT_EQ(cards->IndexName(), "byName");
  EXPECT_EQ(cards->IndexFieldNames(), "NAME");
  EXPECT_EQ(Walk(), (Names{"A", "B", "C"}));

  // An empty field list returns to stored order, and a field list or name that no index has leaves
  // the selection unchanged.
  cards->SetIndexFieldNames("");
  EXPECT_EQ(CurrentName(), "C") << "the walk ended on C";
  EXPECT_EQ(cards->RecNo(), 1);
  EXPECT_EQ(cards->IndexName(), "");

  cards->SetIndexFieldNames("name");
  EXPECT_EQ(cards->IndexName(), "byName");
  cards->SetIndexFieldNames("ID;NAME");
  EXPECT_EQ(cards->IndexName(), "byName") << "names that no index has change nothing";
  cards->SetIndexName("nothing");
  EXPECT_EQ(cards->IndexFieldNames(), "NAME");
}

TEST_F(IndexTest, TheSelectionIsKeptWhileClosedAndAppliedAtOpening) {
  // A selection made while closed is kept and applied on Open, and the index then orders rows
  // added afterwards.
  cards->IndexDefs().Add("byName", "NAME");
  cards->Close();
  cards->SetIndexFieldNames("NAME");
  cards->Open();
  AddCards({"B", "A"});
  EXPECT_EQ(cards->IndexName(), "byName");
  EXPECT_EQ(Walk(), (Names{"A", "B"}));
}

TEST_F(IndexTest, EveryIndexFollowsInsertsEditsAndDeletes) {
  cards->IndexDefs().Add("byName", "NAME");
  cards->IndexDefs().Add("byNameDown", "NAME", ixDescending);
  cards->SetIndexName("byName");
  // A fixed seed makes any failure repeat, and names drawn from 50 values make equal keys common.
  // While fewer than three cards exist, the step always adds one.
  std::mt19937 random(20261212);
  std::multiset<std::string> expected;
  auto some_name = [&] { return "Card " + std::to_string(random() % 50); };
  for (int step = 0; step < 400; ++step) {
    const unsigned action = random() % 4;
    if (action < 2 || expected.size() < 3) {
      const std::string name = some_name();
      AddCard(name);
      expected.insert(name);
    } else {
      // RecNo counts from 1 in the selected byName order, so 1 + r % size can reach every record;
      // erasing through find removes only one copy of a duplicated name.
      cards->SetRecNo(1 + static_cast<int>(random() % expected.size()));
      expected.erase(expected.find(CurrentName()));
      if (action == 2) {
        const std::string name = some_name();
        Rename(name);
        expected.insert(name);
      } else {
        cards->Delete();
      }
    }
    // After each step, the descending index must hold the ascending names reversed, and the
    // row-order index must hold every live row.
    const Names ascending(expected.begin(), expected.end());
    ASSERT_EQ(NamesIn(Index("byName")), ascending) << "step " << step;
    ASSERT_EQ(NamesIn(Index("byNameDown")), Names(ascending.rbegin(), ascending.rend()));
    ASSERT_EQ(cards->Indexes().RowOrderIndex().Count(), static_cast<int>(expected.size()));
  }
}

TEST_F(IndexTest, OnlyAChangedKeyMovesTheRecord) {
  AddCards({"A", "B", "C"});
  cards->IndexDefs().Add("byName", "NAME");
  cards->SetIndexName("byName");
  cards->AutoReposition = true;
  // References is copied so that, after editing a non-key field, the same row pointers can be
  // found in the same places.
  const std::vector<TzebRow*> before = Index("byName").References;
  GoTo("B");
  cards->Edit();
  Field(kCardText).SetAsString("a body");
  cards->Post();
  EXPECT_EQ(Index("byName").References, before);
  Rename("D");
  EXPECT_EQ(NamesIn(Index("byName")), (Names{"A", "C", "D"}));
  EXPECT_EQ(CurrentName(), "D") << "AutoReposition follows the record";
  EXPECT_EQ(cards->RecNo(), 3);
  EXPECT_EQ(Walk(), (Names{"A", "C", "D"}));
  // The row-order index keeps storage order, so the renamed B, now D, stays second.
  EXPECT_EQ(NamesIn(cards->Indexes().RowOrderIndex()), (Names{"A", "D", "C"}));

  GoTo("A");
  cards->Insert();
  Field(kCardName).SetAsString("Ba");
  Field(kCardDateCreated).SetAsDateTime(1.0);
  cards->Post();
  // Insert places the new row by its key, not at the cursor's position next to A.
  EXPECT_EQ(NamesIn(Index("byName")), (Names{"A", "Ba", "C", "D"}))
      << "an insert takes its key's place";
  EXPECT_EQ(CurrentName(), "Ba");
}

TEST_F(IndexTest, EqualKeysKeepTheOrderTheyWereStoredIn) {
  std::vector<int> ids;
  // i * 7 % 4 cycles through 0, 3, 2, 1, so each of k0 to k3 repeats. Sorting the (name, ID) pairs
  // then requires ties in ascending ID, and in descending ID for the descending index.
  for (int i = 0; i < 30; ++i) ids.push_back(AddCard("k" + std::to_string(i * 7 % 4)));
  cards->IndexDefs().Add("byName", "NAME");
  cards->IndexDefs().Add("byNameDown", "NAME:D");
  for (const char* index : {"byName", "byNameDown"}) {
    cards->SetIndexName(index);
    std::vector<std::pair<std::string, int>> walked;
    for (cards->First(); !cards->Eof(); cards->Next()) {
      walked.emplace_back(CurrentName(), Field(kCardId).AsInteger());
    }
    auto expected = walked;
    std::sort(expected.begin(), expected.end());
    if (std::string_view(index) == "byNameDown") std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(walked, expected) << index << ": a descending index turns the ties as well";
  }
}

struct OptionCase {
  const char* fields;
  TIndexOptions options;
  Names expected;
};

TEST(IndexOptionsTest, KeyOptionsDecideTheOrder) {
  // Added in the order B, b, A, a: ties are broken by that order.
  const OptionCase cases[] = {
      {"NAME", 0, {"a", "A", "b", "B"}},
      {"NAME:L", 0, {"A", "B", "a", "b"}},
      {"NAME:D", 0, {"B", "b", "A", "a"}},
      {"NAME", ixDescending, {"B", "b", "A", "a"}},
      {"NAME:C", 0, {"A", "a", "B", "b"}},
      {"NAME:c", 0, {"A", "a", "B", "b"}},
      {"NAME", ixCaseInsensitive | ixPrimary | ixExpression, {"A", "a", "B", "b"}},
      {"NAME:CL", 0, {"A", "a", "B", "b"}},
      {"NAME:CD", 0, {"b", "B", "a", "A"}},
  };
  for (const OptionCase& c : cases) {
    auto cards = OpenCardTable();
    cards->SetAutoIncMinValue(1);
    for (const char* name : {"B", "b", "A", "a"}) {
      cards->Append();
      cards->FieldByName(kCardName).SetAsString(name);
      cards->FieldByName(kCardDateCreated).SetAsDateTime(1.0);
      cards->Post();
    }
    cards->IndexDefs().Add("x", c.fields, c.options);
    cards->SetIndexName("x");
    Names walked;
    for (cards->First(); !cards->Eof(); cards->Next()) {
      walked.push_back(cards->FieldByName(kCardName).AsString());
    }
    EXPECT_EQ(walked, c.expected) << c.fields << " " << int{c.options};
  }
}

TEST(IndexNullKeyTest, NullKeysComeFirstAndLastWhenDescending) {
  // An unset NAME is a null key that comes first ascending and last descending; the first row of
  // "up" is checked to be truly null, not an empty string.
  auto table = std::make_unique<TzebMemTable>("people");
  table->FieldDefs().emplace_back("ID", FieldType::ftAutoInc);
  table->FieldDefs().emplace_back("NAME", FieldType::ftString, 10);
  table->IndexDefs().Add("up", "NAME");
  table->IndexDefs().Add("down", "NAME:D");
  table->Open();
  for (const char* name : {"b", "", "a"}) {
    table->Append();
    if (*name != '\0') table->FieldByName("NAME").SetAsString(name);
    table->Post();
  }
  for (auto [index, expected] :
       {std::pair{"up", Names{"", "a", "b"}}, {"down", Names{"b", "a", ""}}}) {
    table->SetIndexName(index);
    Names walked;
    for (table->First(); !table->Eof(); table->Next()) {
      walked.push_back(table->FieldByName("NAME").AsString());
    }
    EXPECT_EQ(walked, expected) << index;
  }
  table->SetIndexName("up");
  table->First();
  EXPECT_TRUE(table->FieldByName("NAME").IsNull());
}

TEST_F(IndexTest, AUniqueIndexRefusesADuplicateAndKeepsTheEdit) {
  AddCards({"Bob", "Ann"});
  cards->IndexDefs().Add("names", "NAME", ixUnique);
  // The unique index is enforced on Post even though it is never selected.
  cards->Append();
  Field(kCardName).SetAsString("Bob");
  Field(kCardDateCreated).SetAsDateTime(1.0);
  try {
    cards->Post();
    FAIL();
  } catch (const EMemTableDupKey& error) {
    EXPECT_STREQ(error.what(), "Duplicate index value. Operation aborted.");
  }
  EXPECT_EQ(cards->State(), TDataSetState::dsInsert);
  EXPECT_EQ(CurrentName(), "Bob");
  Field(kCardName).SetAsString("BOB");
  cards->Post();
  EXPECT_EQ(cards->RecordCount(), 3) << "case tells keys apart";

  GoTo("Ann");
  cards->Edit();
  Field(kCardName).SetAsString("Bob");
  EXPECT_THROW(cards->Post(), EMemTableDupKey);
  EXPECT_EQ(cards->State(), TDataSetState::dsEdit);
  cards->Cancel();
  GoTo("Bob");
  // Posting a record whose key is unchanged does not count as a duplicate of itself.
  Rename("Bob");
  EXPECT_EQ(CurrentName(), "Bob") << "a record does not collide with itself";
}

TEST_F(IndexTest, AUniqueIndexOverExistingDuplicatesIsRefused) {
  AddCards({"Bob", "Ann", "bob"});
  // A unique index is checked against the existing rows: the case-insensitive one finds Bob and
  // bob equal and is refused, while the case-sensitive one is accepted.
  EXPECT_THROW(cards->IndexDefs().Add("names", "NAME:C", ixUnique), EMemTableDupKey);
  EXPECT_NO_THROW(cards->IndexDefs().Add("casedNames", "NAME", ixUnique));
}

TEST_F(IndexTest, IndexDefinitionsMustNameFieldsThatCanBeKeys) {
  struct {
    const char* name;
    const char* fields;
    const char* message;
  } const cases[] = {
      {"body", "TEXT", "Can't index on field TEXT"},
      {"none", "", "Missing Name or FieldNames in IndexDef!"},
      {"", "NAME", "Missing Name or FieldNames in IndexDef!"},
      {"nope", "NAME;NOPE", "zebCards: Field 'NOPE' not found"},
  };
  for (const auto& c : cases) {
    auto table = OpenCardTable();
    try {
      // Each bad definition throws its message at Add. After that, Close and Open also throws, and
      // the table stays inactive.
      table->IndexDefs().Add(c.name, c.fields);
      ADD_FAILURE() << c.fields;
    } catch (const EDatabaseError& error) {
      EXPECT_STREQ(error.what(), c.message);
    }
    table->Close();
    EXPECT_THROW(table->Open(), EDatabaseError);
    EXPECT_FALSE(table->Active()) << "a failed opening leaves the table closed";
  }
}

TEST_F(IndexTest, BookmarksCompareInTheOrderOfTheCurrentIndex) {
  AddCards({"C", "A", "A"});
  cards->First();
  const TBookmark c = cards->GetBookmark();
  cards->Next();
  const TBookmark first_a = cards->GetBookmark();
  cards->Next();
  const TBookmark second_a = cards->GetBookmark();
  // CompareBookmarks follows the selected index: C comes before A as stored and after A by name.
  // Two equal A keys compare in their stored order, and a bookmark compares equal to itself.
  EXPECT_EQ(cards->CompareBookmarks(c, first_a), -1);
  cards->IndexDefs().Add("byName", "NAME");
  cards->SetIndexName("byName");
  EXPECT_EQ(cards->CompareBookmarks(c, first_a), 1);
  EXPECT_EQ(cards->CompareBookmarks(first_a, second_a), -1);
  EXPECT_EQ(cards->CompareBookmarks(second_a, second_a), 0);
}

TEST_F(IndexTest, DeletingTheOnlyRecordEmptiesEveryIndex) {
  AddCard("A");
  cards->IndexDefs().Add("byName", "NAME");
  cards->Delete();
  // Every index returned by All() reports zero rows, including byName, which was never selected.
  for (const auto& index : cards->Indexes().All()) EXPECT_EQ(index->Count(), 0) << index->Name;
  EXPECT_TRUE(cards->IsEmpty());
}

TEST_F(IndexTest, AnIndexThatMissedChangesIsRebuiltWhenSelected) {
  AddCards({"C", "A", "B"});
  cards->IndexDefs().Add("byName", "NAME");
  // While EnableIndexes is false, byName stops tracking additions and is no longer Ordered. A
  // deleted row still leaves its References, and selecting the index again rebuilds it with the
  // row added in between.
  cards->EnableIndexes = false;
  AddCard("0");
  GoTo("B");
  TzebRow* deleted = cards->CurrentStoredRow();
  cards->Delete();
  const TzebIndex& by_name = Index("byName");
  EXPECT_FALSE(by_name.Ordered);
  EXPECT_EQ(std::count(by_name.References.begin(), by_name.References.end(), deleted), 0)
      << "no index keeps a deleted row";
  cards->EnableIndexes = true;
  cards->SetIndexName("byName");
  EXPECT_EQ(Walk(), (Names{"0", "A", "C"}));
}

}  // namespace
}  // namespace notavo::testing
