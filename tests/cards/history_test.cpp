// What saves of the window's session keep in the history, and restoring from it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "cards/card_commands.h"
#include "cards/card_table.h"
#include "cards/version_restore.h"
#include "query/mem_table.h"
#include "session_fixture.h"
#include "storage/history_file.h"

namespace notavo::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// One version as the tests compare it. The defaulted == lets ElementsAre match name, body and
// ending together.
struct Listed {
  std::string Name;
  std::optional<std::string> Text;
  VersionEnd End;
  bool operator==(const Listed&) const = default;
};

class HistoryTest : public CardFileSessionTest {
 protected:
  // The history sits beside the data file, named after it with ".history" appended.
  std::string HistoryFile() const { return (folder_ / "mydata.data.history").string(); }

  // Lists the card's versions, then reads each one by its number. The expectations below show the
  // listing runs newest first. Any problem the listing reports fails the test.
  std::vector<Listed> VersionsOf(int32_t id) {
    std::vector<Listed> listed;
    const HistoryListing listing = ListCardVersions(HistoryFile(), id);
    EXPECT_THAT(listing.Problems, IsEmpty());
    for (const VersionSummary& summary : listing.Versions) {
      const CardVersion version = ReadCardVersion(HistoryFile(), summary.Number);
      listed.push_back({version.Name, version.Text, version.End});
    }
    return listed;
  }

  // Edits the card's body and leaves the edit pending, as typing does.
  static void Type(CardFileSession& session, int32_t id, const std::string& body) {
    // ASSERT inside a void helper only returns from the helper, so a failed locate skips the edit
    // and the test carries on.
    ASSERT_TRUE(session.Commands().LocateCardById(id));
    session.Cards().Edit();
    session.Cards().FieldByName(kCardText).SetAsString(body);
  }

  // Leaves the cursor on the located card as a side effect.
  static std::string BodyOf(CardFileSession& session, int32_t id) {
    EXPECT_TRUE(session.Commands().LocateCardById(id));
    return session.Cards().FieldByName(kCardText).AsString();
  }
};

TEST_F(HistoryTest, EditRenameAndDeleteAreKeptAndEachVersionComesBack) {
  auto session = Start();
  CardCommands& commands = session->Commands();
  const int32_t alpha = commands.AddCard("Alpha", 46000.5, std::string("one"));
  const int32_t beta = commands.AddCard("Beta", 46000.5, std::string("b"));
  const int32_t gamma = commands.AddCard("Gamma", 46000.5, std::string("g\nsecond line"));
  ASSERT_TRUE(session->Save());
  // A save that only adds cards writes no history file at all.
  EXPECT_FALSE(fs::exists(HistoryFile())) << "new cards replace no version";

  Type(*session, alpha, "two");
  ASSERT_TRUE(commands.LocateCardById(beta));
  commands.RenameCurrent("Bravo");
  session->Cards().Post();
  ASSERT_TRUE(commands.LocateCardById(gamma));
  commands.DeleteCurrent();
  // Only what the data file held before each save becomes a version. Alpha's "two" is overwritten
  // by "three" before any save, so it is never kept. The saves then record "one", "three" and
  // nothing, because the last save changes nothing.
  Type(*session, alpha, "three");  // pending when the save starts
  ASSERT_TRUE(session->Save());
  Type(*session, alpha, "four");
  ASSERT_TRUE(session->Save());
  Type(*session, alpha, "four");  // the same body again replaces nothing
  ASSERT_TRUE(session->Save());
  // The history may hold deleted text, so only the owner can read or write it.
  EXPECT_EQ(fs::status(HistoryFile()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);

  EXPECT_THAT(VersionsOf(alpha), ElementsAre(Listed{"Alpha", "three", VersionEnd::kEdited},
                                             Listed{"Alpha", "one", VersionEnd::kEdited}));
  EXPECT_THAT(VersionsOf(beta), ElementsAre(Listed{"Beta", "b", VersionEnd::kRenamed}));
  // The deleted card is found by its ID and shown by the first line of its body, "g".
  const HistoryListing deleted = ListDeletedCards(HistoryFile());
  ASSERT_EQ(deleted.Versions.size(), 1u);
  EXPECT_EQ(deleted.Versions[0].Id, gamma);
  EXPECT_EQ(deleted.FirstLines, std::vector<std::string>{"g"});

  // Restores are ordinary unsaved changes, saved and kept like any other.
  const uint64_t first_alpha = ListCardVersions(HistoryFile(), alpha).Versions.back().Number;
  const RestoredCard body =
      RestoreVersion(session->Cards(), commands, ReadCardVersion(HistoryFile(), first_alpha));
  EXPECT_EQ(body.How, RestoreOutcome::kBody);
  // A restore only changes the table, so it waits for a save like any edit.
  EXPECT_TRUE(session->HasUnsavedChanges());
  EXPECT_EQ(BodyOf(*session, alpha), "one");

  const CardVersion beta_version =
      ReadCardVersion(HistoryFile(), ListCardVersions(HistoryFile(), beta).Versions[0].Number);
  EXPECT_EQ(RestoreVersion(session->Cards(), commands, beta_version).Name, "Beta");

  const CardVersion gamma_version = ReadCardVersion(HistoryFile(), deleted.Versions[0].Number);
  const RestoredCard first = RestoreVersion(session->Cards(), commands, gamma_version);
  // The first restore of the deleted card takes the free name "Gamma". The second finds that name
  // taken and gets the suffix, so each restore makes a new card.
  const RestoredCard second = RestoreVersion(session->Cards(), commands, gamma_version);
  EXPECT_EQ(first.How, RestoreOutcome::kNewCard);
  EXPECT_EQ(first.Name, "Gamma");
  EXPECT_EQ(second.Name, "Gamma (restored)");
  EXPECT_EQ(BodyOf(*session, second.Id), "g\nsecond line");
  ASSERT_TRUE(session->Save());

  // Saving the restore of "one" turns the replaced "four" into the newest version.
  EXPECT_THAT(VersionsOf(alpha), ElementsAre(Listed{"Alpha", "four", VersionEnd::kEdited},
                                             Listed{"Alpha", "three", VersionEnd::kEdited},
                                             Listed{"Alpha", "one", VersionEnd::kEdited}));
  // Restoring the name records "Bravo" as a renamed version with its unchanged body.
  EXPECT_THAT(VersionsOf(beta), ElementsAre(Listed{"Bravo", "b", VersionEnd::kRenamed},
                                            Listed{"Beta", "b", VersionEnd::kRenamed}));
  EXPECT_THAT(dialogs_.messages, IsEmpty());
}

// An ID is given again once its card is deleted and the file reloaded.
TEST_F(HistoryTest, AnEarlierVersionOfADeletedCardNeverOverwritesTheCardThatHasItsIdNow) {
  auto session = Start();
  CardCommands& commands = session->Commands();
  const int32_t id = commands.AddCard("Newcomer", 46000.5, std::string("mine"));
  const CardVersion of_deleted_card{id, "Newcomer", "the deleted card's", 45000.5, 45999,
                                    VersionEnd::kEdited};
  // Same ID, but the version must not land on the card that holds it now. It becomes a new card,
  // and the name clash adds the suffix.
  const RestoredCard restored = RestoreVersion(session->Cards(), commands, of_deleted_card);
  EXPECT_EQ(restored.How, RestoreOutcome::kNewCard);
  EXPECT_EQ(restored.Name, "Newcomer (restored)");
  EXPECT_EQ(BodyOf(*session, id), "mine");
  EXPECT_EQ(BodyOf(*session, restored.Id), "the deleted card's");
}

TEST_F(HistoryTest, AFreeNameFitsTheNameRulesAndCountsCharacters) {
  const std::string forty_nine(49, 'n');
  // "é" is two bytes and one character.
  std::string accented;
  for (int i = 0; i < 45; ++i) accented += "\xC3\xA9";
  struct Case {
    std::string name;
    std::set<std::string> taken;
    std::string free;
  };
  // " (restored)" is 11 characters, so a full name is cut to 38 characters: 38 + 11 = 49. The
  // blank-padded name, 45 characters, is cut to "Ends in blanks" plus 24 blanks, and those
  // trailing blanks are trimmed before the suffix. The 45 two-byte characters are cut to 38
  // characters, which is 76 bytes.
  const Case cases[] = {
      {"Alpha", {}, "Alpha (restored)"},
      {"Alpha", {"Alpha (restored)", "Alpha (restored 2)"}, "Alpha (restored 3)"},
      {forty_nine, {}, std::string(38, 'n') + " (restored)"},
      {"Ends in blanks" + std::string(30, ' ') + "x", {}, "Ends in blanks (restored)"},
      {accented, {}, accented.substr(0, 76) + " (restored)"},
  };
  for (const Case& c : cases) {
    // Labels any failure with the case's input name.
    SCOPED_TRACE(c.name);
    const std::string free = FreeRestoredName(
        c.name, [&](std::string_view name) { return c.taken.contains(std::string(name)); });
    EXPECT_EQ(free, c.free);
  }
}

}  // namespace
}  // namespace notavo::testing
