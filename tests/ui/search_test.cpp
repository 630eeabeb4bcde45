/*
 * Tests the search strip through the window: what each Look In choice lists, how the count label
 * and keys behave, and that a refused search leaves the list and commands as they were. Typed text
 * goes through SetSearchText or real key clicks. searches_ counts the searches actually run, which
 * shows that typing is batched into one search. FindSearchHits is also checked on its own, with a
 * table of strings, and the marks it yields are then checked in the body editor. The shared
 * SearchCases table ties the box to SearchPattern::FoundIn, which serves as the expected answer.
 */
#include "window_test.h"

namespace notavo::testing {

// The search strip: what a search shows, its keys and its hits.
class SearchTest : public WindowTest {
  Q_OBJECT

 private slots:
  void searchBarNarrowsTheListByNameOrContents() {
    Start();
    AddCard("Bob Smith");
    AddCard("Anna");
    QTest::keyClicks(ui().memText, "bob is a friend");
    AddCard("Bobby");
    // This is a names search: Anna's body holds "bob", but her name has no "b", so she is left
    // out.
    SetSearchText("b");
    QCOMPARE(ListedNames(), (QStringList{"Bob Smith", "Bobby"}));
    SetSearchText("BOBB");
    QCOMPARE(ListedNames(), QStringList{"Bobby"});
    ui().comboSearch->setCurrentText("Card Contents");
    // changing Look In alone does not search again
    QCOMPARE(ListedNames(), QStringList{"Bobby"});
    SetSearchText("FRIEND");
    // Only Anna's body, typed while she was the current card, holds "friend", and the search is
    // case-blind.
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    QCOMPARE(CurrentName(), QString("Anna"));
    SetSearchText("nothing like it");
    // An empty result leaves no current card, so Delete is disabled.
    QVERIFY(!ui().btnDelete->isEnabled());
    ui().comboSearch->setCurrentText("Card Names");
    // "?" stands for any one character, so every name of one or more characters matches, which is
    // all three cards.
    SetSearchText("?");
    QCOMPARE(ListedNames().size(), 3);
    // Quotes are characters, not filter syntax: no error, just no card.
    SetSearchText("O'Brien's");
    QVERIFY(ListedNames().isEmpty());
    ui().comboSearch->setCurrentText("Names and Contents");
    SetSearchText("BOB");
    // Here both name and body count, so Anna joins through her body; the list stays in name order.
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bob Smith", "Bobby"}));
    // A text with too many stars is refused in one sentence; the search
    // before stays, with its count.
    const QString count = ui().lblSearchCount->text();
    QString stars = "b";
    // "b" plus 29 copies of "*b" holds 29 stars, one more than the 28 the message allows.
    for (int i = 0; i < 29; ++i) stars += "*b";
    script_.Then(AcceptMessage());
    SetSearchText(stars);
    QVERIFY(script_.Done());
    QCOMPARE(last_message_,
             QString("A search text can hold at most 28 stars (*) between its other characters."));
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bob Smith", "Bobby"}));
    // The count label must keep the text of the last accepted search.
    QCOMPARE(ui().lblSearchCount->text(), count);
  }

  // The search box finds what notavo-cli's list --search finds (the same
  // table of cases is held against both), and marks in the body what it found.
  void searchBoxFindsAndMarksTheSharedCases() {
    Start();
    const std::vector<SearchCase>& cases = SearchCases();
    // Card i gets the body of case i, so each case's own card is named "Card i".
    for (size_t i = 0; i < cases.size(); ++i)
      AddCardWithBody(QString("Card %1").arg(i), QByteArray::fromStdString(cases[i].card_text));
    ui().comboSearch->setCurrentText("Card Contents");
    for (size_t i = 0; i < cases.size(); ++i) {
      const SearchCase& c = cases[i];
      const QString typed = ToQString(c.typed);
      ui().edtSearch->clear();
      SetSearchText(typed);
      const QString card = QString("Card %1").arg(i);
      QStringList found;
      // The expected list comes from SearchPattern::FoundIn run over every case's body, so the
      // window must agree with the pattern case by case.
      const SearchPattern search(c.typed);
      for (size_t k = 0; k < cases.size(); ++k) {
        if (search.FoundIn(cases[k].card_text)) found << QString("Card %1").arg(k);
      }
      QStringList listed = ListedNames();
      listed.sort();
      found.sort();
      QCOMPARE(listed, found);
      // A case has first_hit exactly when its own body is a match.
      QCOMPARE(found.contains(card), c.first_hit.has_value());
      if (!c.first_hit) continue;
      SelectCard(card);
      const QList<QTextEdit::ExtraSelection> marks = ui().memText->extraSelections();
      // An empty first_hit means a match that marks nothing. Otherwise the first mark must cover
      // exactly first_hit's text.
      if (c.first_hit->empty()) {
        QVERIFY(marks.isEmpty());
      } else {
        QVERIFY2(!marks.isEmpty(), qPrintable(typed));
        QCOMPARE(marks.front().cursor.selectedText(), ToQString(*c.first_hit));
      }
    }
  }

  void aFailedSearchLeavesEveryCommandWorking() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    QTest::keyClicks(ui().memText, "hello");
    Save();
    // A search text with too many stars is refused; every card stays shown.
    QString stars = "b";
    for (int i = 0; i < 29; ++i) stars += "*b";
    script_.Then(AcceptMessage());
    // The refused search must not leave the list filtered; both cards stay listed.
    SetSearchText(stars);
    QVERIFY(script_.Done());
    QVERIFY(!last_message_.isEmpty());
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bert"}));

    SelectCard("Bert");
    ui().memText->moveCursor(QTextCursor::End);
    // Bert's body becomes "hello!". It is all cut, and triggering dxBarLargeButton2 twice after
    // that is expected to give "hello!hello!".
    QTest::keyClicks(ui().memText, "!");
    ui().memText->selectAll();
    ui().btnCut->trigger();
    ui().dxBarLargeButton2->trigger();
    ui().dxBarLargeButton2->trigger();
    QCOMPARE(probe().Cards().State(), TDataSetState::dsEdit);
    QCOMPARE(ui().memText->toPlainText(), QString("hello!hello!"));
    // Moving to another card must store Bert's edited body, and the commands must not have added
    // or lost a record.
    SelectCard("Anna");
    QCOMPARE(StoredBodyOf("Bert"), QByteArray("hello!hello!"));
    QCOMPARE(probe().Cards().RecordCount(), 2);
  }

  void theSearchBoxKeysAndCount() {
    Start();
    for (const char* name : {"Anna", "Bert", "Hanna", "Carl"}) AddCard(name);
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    ui().btnFind->trigger();
    TypeInSearchBox("nn");
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Hanna"}));
    // The label counts listed cards against all cards: "nn" lists Anna and Hanna out of four.
    QCOMPARE(ui().lblSearchCount->text(), QString("2 of 4 cards"));
    // Down goes to the list on the current match; Up from its first row comes back
    QTest::keyClick(ui().edtSearch, Qt::Key_Down);
    QCOMPARE(QApplication::focusWidget(), ui().gridNames);
    QTest::keyClick(ui().gridNames, Qt::Key_Down);
    QCoreApplication::processEvents();
    // Down from the search box focuses the list on the current match, Anna, and a second Down
    // moves to Hanna.
    QCOMPARE(CurrentName(), QString("Hanna"));
    QTest::keyClick(ui().gridNames, Qt::Key_Up);
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), ui().gridNames);
    // From Hanna, Up moves to Anna and keeps focus in the list; only Up on the first row hands
    // focus back to the search box.
    QTest::keyClick(ui().gridNames, Qt::Key_Up);
    QCOMPARE(QApplication::focusWidget(), ui().edtSearch);
    QTest::keyClick(ui().edtSearch, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), ui().gridNames);
    // Escape clears the search and keeps the current card
    SelectCard("Hanna");
    ui().edtSearch->setFocus();
    // Escape empties the box and shows all four cards without moving off Hanna, and the count
    // label goes blank.
    QTest::keyClick(ui().edtSearch, Qt::Key_Escape);
    QVERIFY(ui().edtSearch->text().isEmpty());
    QCOMPARE(ListedNames().size(), 4);
    QCOMPARE(CurrentName(), QString("Hanna"));
    QVERIFY(ui().lblSearchCount->text().isEmpty());
    TypeInSearchBox("zz");
    QCOMPARE(ui().lblSearchCount->text(), QString("No card matches"));
    QVERIFY(ui().edtSearch->isClearButtonEnabled());
  }

  void keysThatComeTogetherRunOneSearch() {
    Start();
    for (const char* name : {"Anna", "Bert", "Hanna"}) AddCard(name);
    const qsizetype searches = searches_->count();
    QTest::keyClicks(ui().edtSearch, "hanna");
    // Right after the key clicks, no search has run yet; QTRY then waits until the single delayed
    // search for the whole word has run.
    QCOMPARE(searches_->count(), searches);
    QTRY_COMPARE(ListedNames(), QStringList{"Hanna"});
    QCOMPARE(searches_->count(), searches + 1);
    QCOMPARE(ui().lblSearchCount->text(), QString("1 of 3 cards"));
    QCOMPARE(CurrentName(), QString("Hanna"));
    QVERIFY(ui().btnDelete->isEnabled());
    // Erasing takes effect at once, and a search still waiting is dropped.
    QTest::keyClicks(ui().edtSearch, "zz");
    // The pending "zz" search is still waiting when the box is cleared. Clearing runs one search
    // at once, and the count must not rise again once events are processed.
    ui().edtSearch->clear();
    QCOMPARE(ListedNames().size(), 3);
    QCOMPARE(searches_->count(), searches + 2);
    QCoreApplication::processEvents();
    QCOMPARE(searches_->count(), searches + 2);
    QVERIFY(ui().lblSearchCount->text().isEmpty());
  }

  void searchHitsFollowTheSearchMatching_data() {
    QTest::addColumn<QString>("haystack");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qsizetype>>("starts_and_lengths");
    QTest::newRow("letter case of any script") << "Anna and HANNA, ЖЖ жж"
                                               << "nn" << QList<qsizetype>{1, 2, 11, 2};
    QTest::newRow("hits do not overlap") << "aaaa"
                                         << "aa" << QList<qsizetype>{0, 2, 2, 2};
    QTest::newRow("accented letters fold too")
        << QString::fromUtf8("\xc3\x84pfel \xc3\xa4") << QString::fromUtf8("\xc3\xa4")
        << QList<qsizetype>{0, 1, 6, 1};
    QTest::newRow("a combining accent is part of its letter")
        << QString::fromUtf8("Cafe\u0301 cafe") << QString::fromUtf8("CAFÉ")
        << QList<qsizetype>{0, 5};
    QTest::newRow("characters beyond the basic plane")
        << QString::fromUtf8("a😀b😀") << QString::fromUtf8("?b") << QList<qsizetype>{1, 3};
    QTest::newRow("a pattern marks what it matched") << "Milk, mark"
                                                     << "m*k" << QList<qsizetype>{0, 4, 6, 4};
  }

  void searchHitsFollowTheSearchMatching() {
    QFETCH(QString, haystack);
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, starts_and_lengths);
    const SearchPattern search(FromQString(text));
    QList<qsizetype> found;
    for (const SearchHit& hit : FindSearchHits(haystack, &search)) found << hit.start << hit.length;
    QCOMPARE(found, starts_and_lengths);
    // With no pattern there are no hits.
    QVERIFY(FindSearchHits(haystack, nullptr).empty());
  }

  void hitsAreMarkedInTheBodyForAContentsSearch() {
    Start();
    // The 200 leading newlines push the first "milk" below the visible area, so scrolling to it
    // must move the scroll bar.
    AddCardWithBody("Anna", QByteArray(200, '\n') + "milk and more MILK");
    AddCard("Bert");
    ui().comboSearch->setCurrentText("Card Contents");
    SetSearchText("milk");
    QCOMPARE(CurrentName(), QString("Anna"));
    QCOMPARE(ui().memText->extraSelections().size(), 2);
    QCOMPARE(ui().memText->extraSelections()[0].cursor.selectedText(), QString("milk"));
    // the first hit is brought into view
    QVERIFY(ui().memText->verticalScrollBar()->value() > 0);
    // typing keeps the marks where the text is
    ui().memText->moveCursor(QTextCursor::End);
    QTest::keyClicks(ui().memText, " milk");
    // QTRY because the marks are redone after typing rather than at once. The new " milk" adds a
    // third mark, and the card stays in edit state.
    QTRY_COMPARE(ui().memText->extraSelections().size(), 3);
    QCOMPARE(probe().Cards().State(), TDataSetState::dsEdit);
    // a pattern marks what it matched; a names search marks nothing here,
    // a search of both marks here too
    SetSearchText("m*k");
    QCOMPARE(ui().memText->extraSelections().size(), 3);
    // The second hit runs from "more" to the "K" of "MILK"; the first is the leading "milk".
    QCOMPARE(ui().memText->extraSelections()[1].cursor.selectedText(), QString("more MILK"));
    ui().comboSearch->setCurrentText("Card Names");
    SetSearchText("an");
    // A names search with "an" finds Anna by her name, but nothing is marked in her body.
    QVERIFY(ui().memText->extraSelections().isEmpty());
    ui().comboSearch->setCurrentText("Names and Contents");
    SetSearchText("MIL");
    QCOMPARE(ui().memText->extraSelections().size(), 3);
    ui().edtSearch->clear();
    QVERIFY(ui().memText->extraSelections().isEmpty());
  }
};

const RegisterWindowTests<SearchTest> registered;

}  // namespace notavo::testing

#include "search_test.moc"
