/*
 * Drives the main window through its card commands and checks what the list, the body editor, the
 * card table's state and the unsaved-changes flag show afterwards. Each test except the one that
 * builds a name dialog on its own calls Start() first. Steps are queued on script_ before the
 * action that opens a dialog is triggered, and script_.Done() then confirms that every queued step
 * ran. Stop() followed by Start() reopens the window, so a test can check what was saved and read
 * back.
 */
#include "window_test.h"

namespace notavo::testing {

// The card commands, the card list and the body: new, rename, delete, history, typing.
class CardListTest : public WindowTest {
  Q_OBJECT

 private slots:
  void newCardRulesForNames() {
    Start();
    // "Bob" and "bob" are both accepted, yet a second "Bob" is refused below, so a taken name is
    // one whose case matches too.
    AddCard("Bob");
    AddCard("bob");
    QCOMPARE(ListedNames(), (QStringList{"Bob", "bob"}));
    // The spaces around a name are dropped before it is stored.
    AddCard("  Carl  ");
    QCOMPARE(CurrentName(), QString("Carl"));
    QCOMPARE(window_->focusWidget(), ui().memText);
    QVERIFY(ui().btnRename->isEnabled());

    // A taken name and an empty one are refused; the dialog stays open.
    script_.Then(TypeName("Bob"))
        .Then(AcceptMessage())
        .Then(TypeName("   "))
        .Then(AcceptMessage())
        .Then(ClickButton("CancelBtn"));
    // The script answers three rounds of the same dialog. "Bob" is refused with a message, blank
    // input is refused with another, and Cancel closes the dialog. last_message_ keeps only the
    // latest message, so only the empty-name text can be checked.
    ui().btnNew->trigger();
    QVERIFY(script_.Done());
    QCOMPARE(last_message_, QString("You must type a Card Name."));
    // Still three cards: neither refused name nor the cancel added one.
    QCOMPARE(ListedNames().size(), 3);
  }

  void newClearsTheSearchEvenWhenCancelled() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    SetSearchText("ann");
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    // The dialog is cancelled, yet the search box is cleared and both cards are listed again.
    script_.Then(ClickButton("CancelBtn"));
    ui().btnNew->trigger();
    QVERIFY(ui().edtSearch->text().isEmpty());
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Bert"}));
  }

  void renameKeepsChangesAndCaseChangesNames() {
    Start();
    AddCard("Bob");
    AddCard("Carl");
    probe().Persistence().CardsChanged = false;
    // Renaming the current card to its own name still puts the table in edit and counts as an
    // unsaved change.
    script_.Then(TypeName("Carl"));
    ui().btnRename->trigger();
    QCOMPARE(probe().Cards().State(), TDataSetState::dsEdit);
    QVERIFY(window_->HasUnsavedChanges());
    // A rename that changes only the case is taken, not refused as a taken name.
    script_.Then(TypeName("CARL"));
    ui().btnRename->trigger();
    QCOMPARE(CurrentName(), QString("CARL"));
    QVERIFY(ListedNames().contains("CARL"));  // the list shows the new name before the post
    // "Bob" belongs to the other card, so the rename is refused with the message checked below and
    // then cancelled, leaving "CARL".
    script_.Then(TypeName("Bob")).Then(AcceptMessage()).Then(ClickButton("CancelBtn"));
    ui().btnRename->trigger();
    QCOMPARE(
        last_message_,
        QString("A card with the name you specified already exists. Specify a different name."));
    // F2 is Rename wherever the focus is
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    script_.Then(TypeName("Dave"));
    QTest::keyClick(ui().gridNames, Qt::Key_F2);
    QVERIFY(script_.Done());
    // The rename to "Dave" is posted here; the list then holds Bob and Dave, with CARL gone.
    probe().Cards().Post();
    QCOMPARE(ListedNames(), (QStringList{"Bob", "Dave"}));
  }

  void deleteAnsweredYesAndNoAndUnderASearch() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    AddCard("Carl");
    // Answering No keeps all three cards. The question names "Carl" because the card added last is
    // the current one.
    script_.Then(ClickButton("cmdNo"));
    ui().btnDelete->trigger();
    QCOMPARE(ListedNames().size(), 3);
    QCOMPARE(probe().ConfirmDialog().lblConfirm->text(),
             QString("Are you sure you want to delete 'Carl'?"));
    // Under the search only "Bert" is listed, so deleting it leaves an empty list and disables the
    // grid and Rename.
    SetSearchText("ert");
    script_.Then(ClickButton("cmdYes"));
    ui().btnDelete->trigger();
    QCOMPARE(ListedNames().size(), 0);
    QVERIFY(!ui().btnRename->isEnabled());
    QVERIFY(!ui().gridNames->isEnabled());
    ui().edtSearch->clear();
    QCOMPARE(ListedNames(), (QStringList{"Anna", "Carl"}));
    // erasing the search enables the commands again
    QVERIFY(ui().btnRename->isEnabled());
    // a deletion is an unsaved change
    QVERIFY(window_->HasUnsavedChanges());
  }

  void historyAndDeletedCardsRestoreAsUnsavedChanges() {
    Start();
    AddCardWithBody("Alpha", "one");
    Save();
    QTest::keyClicks(ui().memText, " two");
    Save();
    // After the two saves the history holds one earlier version, marked "Edited", with the body
    // "one". Restore puts that body back into the editor.
    script_.Then([](QWidget* dialog) {
      auto* versions = dialog->findChild<QTreeWidget*>("historyVersions");
      QVERIFY(versions != nullptr);
      QCOMPARE(versions->topLevelItemCount(), 1);
      QCOMPARE(versions->topLevelItem(0)->text(1), QString("Edited"));
      QCOMPARE(dialog->findChild<QPlainTextEdit*>("historyText")->toPlainText(), QString("one"));
      dialog->findChild<QPushButton*>("btnRestore")->click();
    });
    // Ctrl+H, wherever the focus is
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QTest::keyClick(ui().gridNames, Qt::Key_H, Qt::ControlModifier);
    QVERIFY(script_.Done());
    QCOMPARE(ui().memText->toPlainText(), QString("one"));
    QVERIFY(window_->HasUnsavedChanges());
    Save();

    // The deleted card's body "one" is kept and shown in column 2 of the deleted-cards dialog,
    // even after a new card takes its name.
    script_.Then(ClickButton("cmdYes"));
    ui().btnDelete->trigger();
    Save();
    QCOMPARE(ListedNames(), QStringList());
    AddCard("Alpha");
    script_.Then([](QWidget* dialog) {
      auto* cards = dialog->findChild<QTableView*>("deletedCards");
      QVERIFY(cards != nullptr);
      QCOMPARE(cards->model()->rowCount(), 1);
      QCOMPARE(cards->model()->index(0, 0).data().toString(), QString("Alpha"));
      QCOMPARE(cards->model()->index(0, 2).data().toString(), QString("one"));
      // Selected still once the window manager has given the dialog the
      // focus: only then can Enter restore at once.
      QVERIFY(QTest::qWaitForWindowActive(dialog));
      QTest::qWait(50);
      QVERIFY(cards->selectionModel()->isRowSelected(0));
      dialog->findChild<QPushButton*>("btnRestore")->click();
    });
    ui().btnDeletedCards->trigger();
    QVERIFY(script_.Done());
    // The restored card comes back beside the new "Alpha" under a suffixed name, becomes current
    // and carries its old body.
    QCOMPARE(ListedNames(), (QStringList{"Alpha", "Alpha (restored)"}));
    QCOMPARE(CurrentName(), QString("Alpha (restored)"));
    QCOMPARE(ui().memText->toPlainText(), QString("one"));
    QVERIFY(window_->HasUnsavedChanges());
  }

  void keysAndTheEditorWithNoVisibleCard() {
    Start();
    // With no card, F2 opens no dialog, typed text does not stay in the body, and the table never
    // leaves browse.
    QTest::keyClick(window_.get(), Qt::Key_F2);
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    QTest::keyClicks(ui().memText, "typed");
    QTRY_VERIFY(ui().memText->toPlainText().isEmpty());
    QCOMPARE(probe().Cards().State(), TDataSetState::dsBrowse);
    QTest::keyClick(window_.get(), Qt::Key_F3);
    // The window's keyboard goes there, whether the window manager has made
    // the window the active one yet or not.
    QCOMPARE(window_->focusWidget(), ui().edtSearch);
  }

  void typingInTheBodyEditsTheCurrentCard() {
    Start();
    AddCard("Anna");
    probe().Persistence().CardsChanged = false;
    // Typing alone starts an edit. Adding "Bert" posts it, as the stored Text field shows after
    // going back to Anna.
    QTest::keyClicks(ui().memText, "Milk");
    QCOMPARE(probe().Cards().State(), TDataSetState::dsEdit);
    AddCard("Bert");
    ui().gridNames->selectRow(0);
    QCOMPARE(CurrentName(), QString("Anna"));
    QCOMPARE(ui().memText->toPlainText(), QString("Milk"));
    QCOMPARE(ToQString(probe().Cards().FieldByName(kCardText).AsString()), QString("Milk"));
  }

  // Typed and pasted text of several scripts, a combining mark and
  // characters beyond the basic plane stay exactly what they were: in the
  // list, the body, the stored bytes, after a save and in the printout.
  void textOfEveryScriptIsKept() {
    Start();
    const QString typed_name = QString::fromUtf8("Łódź Ωμέγα Пример 日本");
    // The pasted part starts with a space, but it sits inside the name, so trimming the ends
    // leaves it there.
    const QString pasted_name = QString::fromUtf8(" 😀𝔘");
    script_.Then([&](QWidget* dialog) {
      auto* name_dialog = qobject_cast<TfrmName*>(dialog);
      QVERIFY(name_dialog != nullptr);
      TypeText(name_dialog->edtNew, typed_name);
      QApplication::clipboard()->setText(pasted_name);
      QTest::keySequence(name_dialog->edtNew, QKeySequence::Paste);
      name_dialog->OKBtn->click();
    });
    ui().btnNew->trigger();
    QVERIFY(script_.Done());
    const QString name = typed_name + pasted_name;
    QCOMPARE(CurrentName(), name);

    const QString typed_body = QString::fromUtf8("Zürich café ✓ € 中文 ");
    const QString pasted_body = QString::fromUtf8("😀 e\u0301 ∀x∈ℝ");
    TypeText(ui().memText, typed_body);
    QApplication::clipboard()->setText(pasted_body);
    QTest::keySequence(ui().memText, QKeySequence::Paste);
    const QString body = typed_body + pasted_body;

    AddCard("Bert");
    // Bert sorts first because "B" is below the lead byte of "Ł".
    QCOMPARE(ListedNames(), QStringList({"Bert", name}));
    SelectCard(name);
    QCOMPARE(ui().memText->toPlainText(), body);
    // The stored body is exactly the UTF-8 of what was typed and pasted.
    QCOMPARE(StoredBodyOf(name), body.toUtf8());
    Save();
    Stop();

    Start();
    SelectCard(name);
    QCOMPARE(CurrentName(), name);
    QCOMPARE(ui().memText->toPlainText(), body);
    const CardReport report = probe().CurrentCardReport();
    // At 300 the report takes one page, and its first name line and first body line each hold the
    // whole text unbroken.
    const std::vector<ReportPage> pages = report.LayOut(300);
    QCOMPARE(pages.size(), size_t{1});
    QCOMPARE(pages[0].NameLines.at(0).Text, name);
    QCOMPARE(pages[0].BodyLines.at(0).Text, body);
  }

  // The name dialog counts characters, not the two halves of one beyond the
  // basic plane: 49 emoji fit, the 50th is refused, a longer paste is cut.
  void theNameDialogTakesFortyNineCharactersOfAnyKind() {
    TfrmName dialog;
    QString forty_nine;
    // Forty-nine emoji are 98 UTF-16 units. A limit counted in units would not let them all in, so
    // the test shows the dialog counts characters.
    for (int i = 0; i < 49; ++i) forty_nine += QString::fromUtf8("😀");
    dialog.edtNew->setText(forty_nine);
    QCOMPARE(dialog.edtNew->text(), forty_nine);
    // The cursor moves to the end, so the typed "x" would be appended, not inserted.
    dialog.edtNew->end(false);
    QTest::keyClicks(dialog.edtNew, "x");
    QCOMPARE(dialog.edtNew->text(), forty_nine);
    dialog.edtNew->clear();
    QApplication::clipboard()->setText(forty_nine + QString::fromUtf8("😀😀"));
    QTest::keySequence(dialog.edtNew, QKeySequence::Paste);
    QCOMPARE(dialog.edtNew->text(), forty_nine);
  }

  void clipboardCommandsEditTheBody() {
    Start();
    AddCard("Anna");
    QTest::keyClicks(ui().memText, "hello world");
    ui().memText->selectAll();
    // dxBarButton1 acts as Copy, btnCut as Cut, and dxBarLargeButton2 as Paste, as the checks on
    // the clipboard and the body show.
    ui().dxBarButton1->trigger();
    QCOMPARE(QApplication::clipboard()->text(), QString("hello world"));
    ui().btnCut->trigger();
    QVERIFY(ui().memText->toPlainText().isEmpty());
    ui().dxBarLargeButton2->trigger();
    ui().dxBarLargeButton2->trigger();
    QCOMPARE(ui().memText->toPlainText(), QString("hello worldhello world"));
  }

  void everyChangeOfTheBodyStartsAnEdit_data() {
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("body_after");
    // The card's body is "hello world" with "world" selected, after a save.
    QTest::newRow("context Cut") << QByteArray("edit-cut") << QByteArray("hello ");
    QTest::newRow("context Delete") << QByteArray("edit-delete") << QByteArray("hello ");
    QTest::newRow("context Paste") << QByteArray("edit-paste") << QByteArray("hello pasted");
    QTest::newRow("context Undo") << QByteArray("edit-undo") << QByteArray();
    QTest::newRow("Ctrl+K deletes to the line end") << QByteArray("ctrl+k") << QByteArray("hello ");
  }

  void everyChangeOfTheBodyStartsAnEdit() {
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, body_after);
    Start();
    AddCard("Anna");
    AddCard("Bert");
    QTest::keyClicks(ui().memText, "hello world");
    Save();  // posts; the editor keeps its undo steps
    QCOMPARE(probe().Cards().State(), TDataSetState::dsBrowse);
    QVERIFY(!window_->HasUnsavedChanges());
    QApplication::clipboard()->setText("pasted");
    ui().memText->moveCursor(QTextCursor::End);
    // This selects "world": the anchor stays at the end and the cursor goes back to the start of
    // the word.
    ui().memText->moveCursor(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
    if (command == "ctrl+k") {
      // Ctrl+K runs with no selection, from the start of "world", so it deletes "world" as the
      // rest of the line.
      ui().memText->moveCursor(QTextCursor::StartOfWord);
      QTest::keyClick(ui().memText, Qt::Key_K, Qt::ControlModifier);
      if (ui().memText->toPlainText() == "hello world")
        QSKIP("this platform binds no key to deleting to the line end");
    } else if (command == "edit-undo") {
      ui().memText->moveCursor(QTextCursor::End);
      TriggerContextCommand(command.constData());
    } else {
      TriggerContextCommand(command.constData());
    }
    QCOMPARE(probe().Cards().State(), TDataSetState::dsEdit);
    QVERIFY(window_->HasUnsavedChanges());
    // Moving to Anna posts Bert's pending edit, so the stored body can be read.
    SelectCard("Anna");
    QCOMPARE(StoredBodyOf("Bert"), body_after);
  }

  void theHighlightStaysOnTheCurrentCardWhenTheListResorts() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    AddCard("Carl");
    SelectCard("Anna");
    // Anna is renamed to Zed while the edit is pending. The list re-places the card at once, and
    // the highlight follows it to the end.
    script_.Then(TypeName("Zed"));
    ui().btnRename->trigger();
    QVERIFY(script_.Done());
    // the renamed card sorts under its new name before the edit is posted
    QCOMPARE(probe().Cards().State(), TDataSetState::dsEdit);
    QCOMPARE(ListedNames(), (QStringList{"Bert", "Carl", "Zed"}));
    QCOMPARE(HighlightedName(), QString("Zed"));
    SelectCard("Bert");  // posts the rename in the middle of the click
    QCOMPARE(CurrentName(), QString("Bert"));
    QCOMPARE(HighlightedName(), QString("Bert"));
    // a name that sorts elsewhere, posted by the click on its neighbour
    script_.Then(TypeName("Able"));
    ui().btnRename->trigger();
    SelectCard("Carl");
    QCOMPARE(ListedNames(), (QStringList{"Able", "Carl", "Zed"}));
    QCOMPARE(CurrentName(), QString("Carl"));
    QCOMPARE(HighlightedName(), QString("Carl"));
    // an edit that makes the current card leave a contents search, posted by
    // a click further down the list
    for (const QString name : {"Able", "Carl", "Zed"}) {
      SelectCard(name);
      QTest::keyClicks(ui().memText, "milk");
    }
    ui().comboSearch->setCurrentText("Card Contents");
    SetSearchText("milk");
    SelectCard("Able");
    ui().memText->selectAll();
    // Able's body becomes "tea" and no longer matches. The click on Zed posts it, so Able drops
    // out of the search while Zed keeps the highlight.
    QTest::keyClicks(ui().memText, "tea");
    SelectCard("Zed");
    QCOMPARE(ListedNames(), (QStringList{"Carl", "Zed"}));
    QCOMPARE(CurrentName(), QString("Zed"));
    QCOMPARE(HighlightedName(), QString("Zed"));
    // keys in the list move the card and the highlight together
    QTest::keyClick(ui().gridNames, Qt::Key_Up);
    // Events are processed so the key's change of row reaches the current card.
    QCoreApplication::processEvents();
    QCOMPARE(CurrentName(), QString("Carl"));
    QCOMPARE(HighlightedName(), QString("Carl"));
  }

  void lineBreaksOfABodyAreKept_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("typed");
    QTest::addColumn<QByteArray>("expected");
    // "|" in typed stands for Enter.
    QTest::newRow("CR LF, typed break is CR LF")
        << QByteArray("one\r\ntwo\r\n") << QByteArray("x|y") << QByteArray("one\r\ntwo\r\nx\r\ny");
    QTest::newRow("LF stays LF") << QByteArray("one\ntwo") << QByteArray("|x")
                                 << QByteArray("one\ntwo\nx");
    QTest::newRow("mixed breaks stay as they were")
        << QByteArray("a\nb\r\nc\rd") << QByteArray("!") << QByteArray("a\nb\r\nc\rd!");
    QTest::newRow("no break yet: LF")
        << QByteArray("one") << QByteArray("|two") << QByteArray("one\ntwo");
    QTest::newRow("no-break space and tab kept")
        << QByteArray("a\u00A0b\tc\r\n") << QByteArray("d") << QByteArray("a\u00A0b\tc\r\nd");
  }

  void lineBreaksOfABodyAreKept() {
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, typed);
    QFETCH(QByteArray, expected);
    Start();
    AddCardWithBody("Anna", body);
    AddCard("Bert");
    SelectCard("Anna");
    ui().memText->moveCursor(QTextCursor::End);
    // Each "|" becomes a Return key press between the pieces typed around it.
    const QList<QByteArray> pieces = typed.split('|');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
      if (i > 0) QTest::keyClick(ui().memText, Qt::Key_Return);
      QTest::keyClicks(ui().memText, QString::fromLatin1(pieces[i]));
    }
    // Saving, stopping and starting again makes the check read the bytes reloaded from storage.
    Save();
    Stop();
    Start();
    QCOMPARE(StoredBodyOf("Anna"), expected);
  }

  void theDeleteKeyInTheListDeletesWithItsQuestion() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    SelectCard("Bert");
    script_.Then(ClickButton("cmdYes"));
    // Delete in the list asks the same question as the Delete command, and the script answers Yes.
    // The test waits for the script to finish with QTRY.
    QTest::keyClick(ui().gridNames, Qt::Key_Delete);
    QTRY_VERIFY(script_.Done());
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    // in the body the key deletes a character, not the card
    ui().memText->setFocus();
    QTest::keyClicks(ui().memText, "ab");
    QTest::keyClick(ui().memText, Qt::Key_Left);
    QTest::keyClick(ui().memText, Qt::Key_Delete);
    QCOMPARE(ui().memText->toPlainText(), QString("a"));
    QCOMPARE(ListedNames(), QStringList{"Anna"});
  }
};

// A namespace-scope object registers the class through RegisterWindowTests when the program
// starts.
const RegisterWindowTests<CardListTest> registered;

}  // namespace notavo::testing

#include "card_list_test.moc"
