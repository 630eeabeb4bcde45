#include "ui/card_list_model.h"

#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cards/card_commands.h"
#include "cards/card_table.h"

namespace notavo::testing {
namespace {

// Ten cards whose names sort by code point, not as a reader would: capitals
// before small letters, É and € after z, and two cards of one name.
constexpr const char* kFixtureNames[] = {"Cleo", "anna", "Anna",     "Bert", "Émile",
                                         "Anna", "Dan",  "€ budget", "Zoe",  "Annabel"};

}  // namespace

class CardListModelTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TzebMemTable> cards_;
  std::unique_ptr<CardCommands> commands_;
  std::unique_ptr<CardListModel> model_;

  void GoToCard(int id) {
    if (!commands_->LocateCardById(id)) QFAIL(qPrintable(QString("no card %1 to go to").arg(id)));
  }

  // What the list shows, row by row: each card's name and stored row.
  static QStringList Listing(const CardListModel& model) {
    QStringList rows;
    for (int row = 0; row < model.rowCount(); ++row) {
      rows << QString("%1 #%2")
                  .arg(model.data(model.index(row, 0), Qt::DisplayRole).toString())
                  .arg(model.RowAt(row)->UniqueId);
    }
    return rows;
  }

  // One change as the window makes it (ids are the cards' IDs):
  //   +Name    a new card          ^3 Name  a card inserted before card 3
  //   ~3 Name  card 3 renamed, the list re-placing it before the post
  //   post     the pending edit    cancel   the pending edit given up
  //   =3 text  card 3's body edited and posted
  //   -3       card 3 deleted      ?text    a names search (? alone: none)
  //   *20      twenty new cards
  void Apply(const std::string& change) {
    const char kind = change.front();
    const std::string argument = change.substr(1);
    const size_t space = argument.find(' ');
    const auto id = [&] { return std::stoi(argument.substr(0, space)); };
    const auto text = [&] { return argument.substr(space + 1); };
    if (change == "post") {
      cards_->Post();
    } else if (change == "cancel") {
      cards_->Cancel();
    } else if (kind == '+') {
      commands_->AddCard(argument, 46000.5);
    } else if (kind == '*') {
      for (int i = 0; i < std::stoi(argument); ++i)
        commands_->AddCard("Many " + std::to_string(i), 46000.5);
    } else if (kind == '^') {
      GoToCard(id());
      cards_->Insert();
      cards_->FieldByName(kCardName).SetAsString(text());
      cards_->FieldByName(kCardDateCreated).SetAsDateTime(46000.5);
      cards_->Post();
    } else if (kind == '~') {
      GoToCard(id());
      commands_->RenameCurrent(text());
      model_->Resort();
    } else if (kind == '=') {
      GoToCard(id());
      cards_->Edit();
      cards_->FieldByName(kCardText).SetAsString(text());
      cards_->Post();
    } else if (kind == '-') {
      GoToCard(id());
      commands_->DeleteCurrent();
    } else if (kind == '?') {
      commands_->Search(argument, SearchField::kNames);
    } else {
      QFAIL(qPrintable(QString("unknown change: %1").arg(change.c_str())));
    }
  }

 private slots:
  void init() {
    cards_ = CreateCardTable();
    commands_ = std::make_unique<CardCommands>(*cards_);
    for (const char* name : kFixtureNames) commands_->AddCard(name, 46000.5);
    model_ = std::make_unique<CardListModel>(*cards_);
    model_->Reload();
  }

  void cleanup() {
    model_.reset();
    commands_.reset();
    cards_.reset();
  }

  void listsNamesByCodeAndCardsOfOneNameInRowOrder() {
    const QStringList expected = {"Anna #2",       "Anna #5",         "Annabel #9", "Bert #3",
                                  "Cleo #0",       "Dan #6",          "Zoe #8",     "anna #1",
                                  "\u00C9mile #4", "\u20AC budget #7"};
    QCOMPARE(Listing(*model_), expected);
  }

  // The list sorts by the first bytes of each name first; names alike or
  // ending there, or with a byte past 0x7F at its edge, must still sort by
  // every byte.
  void listsNamesAlikeInTheirFirstBytesByEveryByte() {
    const std::vector<std::string> names = {"Meeting: project plan B",
                                            "Meeting: project plan",
                                            "Meeting: project plan A",
                                            "Meeting: project plaZ",
                                            "Meeting: project plan A",
                                            "Meeting: project pl\u00E9",
                                            "Meeting\u00E9",
                                            "Meeting: projectX",
                                            "0123456789abcdeZ",
                                            "0123456789abcde\u00E9",
                                            "0123456789abcde",
                                            "0123456789abcdef",
                                            "0123456789abcdef\u00E9ab",
                                            "0123456789abcdefZ",
                                            "01234567"};
    std::vector<std::pair<std::string, int>> expected_order;
    for (size_t id = 0; id < std::size(kFixtureNames); ++id)
      expected_order.emplace_back(kFixtureNames[id], static_cast<int>(id));
    for (const std::string& name : names) {
      expected_order.emplace_back(name, static_cast<int>(expected_order.size()));
      commands_->AddCard(name, 46000.5);
    }
    // std::string compares as unsigned bytes, the order the list promises.
    std::stable_sort(expected_order.begin(), expected_order.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    QStringList expected;
    for (const auto& [name, id] : expected_order)
      expected << QString("%1 #%2").arg(QString::fromStdString(name)).arg(id);
    CardListModel fresh(*cards_);
    fresh.Reload();
    QCOMPARE(Listing(fresh), expected);
  }

  // Steps are separated by ';', the changes of one step (which the list
  // hears of together) by ','.
  void followsChangesAsASortOfEveryCardWould_data() {
    QTest::addColumn<QByteArray>("steps");
    QTest::newRow("new cards before, among and after others")
        << QByteArray("+Anna;+Bob;+\x80uro;+A;+zz");
    QTest::newRow("inserted amid the row order") << QByteArray("^4 Anna;^1 Zed;+Anna;^3 Anna");
    QTest::newRow("renamed before and after the post")
        << QByteArray("~4 Aaron;post;~3 Anna;post;~6 anna;post;~10 Anna;post");
    QTest::newRow("renamed, then the edit given up")
        << QByteArray("~4 Zed;cancel;+Bea;~5 Al,cancel;~6 Zoe;+Bo");
    QTest::newRow("same name and bodies edited") << QByteArray("~9 Zoe;post;=1 text;=3 other");
    QTest::newRow("a rename posted by a new card") << QByteArray("~1 Zack;+Abe;~2 Bo,+Al");
    QTest::newRow("deleted: first, last, one of two names") << QByteArray("-3;-8;-6;-2");
    QTest::newRow("a deleted card's slot taken again") << QByteArray("-4,+Bert;-5,+Carl,-3");
    QTest::newRow("renamed then deleted unheard") << QByteArray("~4 Zed,post,-4");
    QTest::newRow("new then deleted unheard") << QByteArray("+Ghost,-11;^2 Ghost,-12,+Anna");
    QTest::newRow("under a search")
        << QByteArray("?an;+Danny;+Bob;~7 Dana;post;-3;?nn;-10;+Anne;=6 body;^6 Ann;?");
    QTest::newRow("more changes than the table keeps") << QByteArray("*20;-1,*20;+Aa");
    QTest::newRow("every card deleted") << QByteArray("-1,-2,-3,-4,-5;-6;-7;-8;-9;-10;+Solo");
  }

  void followsChangesAsASortOfEveryCardWould() {
    QFETCH(QByteArray, steps);
    for (const QByteArray& step : steps.split(';')) {
      for (const QByteArray& change : step.split(',')) {
        Apply(change.toStdString());
        if (QTest::currentTestFailed()) return;
      }
      model_->Reload();
      CardListModel fresh(*cards_);
      fresh.Reload();
      const QStringList kept = Listing(*model_);
      const QStringList expected = Listing(fresh);
      if (kept != expected) {
        QFAIL(
            qPrintable(QString("after %1\n   listed: %2\n expected: %3")
                           .arg(QString::fromLatin1(step), kept.join(", "), expected.join(", "))));
      }
    }
  }
};

}  // namespace notavo::testing

QTEST_GUILESS_MAIN(notavo::testing::CardListModelTest)

#include "card_list_model_test.moc"
