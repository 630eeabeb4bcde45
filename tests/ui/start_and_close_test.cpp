#include "window_test.h"

namespace notavo::testing {

// Start-up with its questions, the recovery file, and closing with or without saving.
class StartAndCloseTest : public WindowTest {
  Q_OBJECT

 private slots:
  void firstRunCreatesBothFilesAndDisablesTheCardCommands() {
    Start();
    QCOMPARE(QFileInfo(PathOf("mydata.data")).size(), 182);
    QVERIFY(QFile::exists(PathOf("notavo.config")));
    QCOMPARE(QFile(PathOf("mydata.data")).permissions() & 0x0077, QFileDevice::Permissions());
    QVERIFY(probe().Session().FirstRun());
    QVERIFY(!ui().btnRename->isEnabled());
    QVERIFY(!ui().btnDelete->isEnabled());
    QVERIFY(!ui().btnPrint->isEnabled());
    QVERIFY(!ui().gridNames->isEnabled());
    QVERIFY(ui().btnNew->isEnabled());
    QVERIFY(ui().btnSave->isEnabled());
    QCOMPARE(window_->windowTitle(), QString("Torvane Notavo"));
    QCOMPARE(ui().comboFont->currentText(), QString("MS Sans Serif"));
    QCOMPARE(ui().comboColor->Color(), 0u);
    QCOMPARE(ui().comboSize->currentText(), QString("10"));
  }

  void aDataFileChangedBehindTheWindowIsNotSavedOverWithoutAsking() {
    Start();
    AddCard("Anna");
    Save();
    QFile::remove(PathOf("mydata.data"));
    QFile data(PathOf("mydata.data"));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.write("their version");
    data.close();
    AddCard("Bert");
    script_.Then(ClickButton("btnCancel"));
    Save();
    QVERIFY(script_.Done());
    QCOMPARE(QFileInfo(PathOf("mydata.data")).size(), 13);
    script_.Then(ClickButton("btnKeepBoth"));
    Save();
    QVERIFY(script_.Done());
    QCOMPARE(QDir(program_folder_).entryList({"mydata.changed-*.data"}).size(), 1);
    QVERIFY(QFileInfo(PathOf("mydata.data")).size() > 13);
  }

  void aDamagedDataFileIsRestoredFromItsBackupAndTheProgramEnds() {
    Start();
    AddCard("Anna");
    Save();
    AddCard("Bert");
    Save();  // the backup now holds Anna alone
    Stop();
    DamageDataFile("not a card file");

    QString question;
    script_
        .Then([&question](QWidget* dialog) {
          auto* ask = qobject_cast<TfrmDlgYesNo*>(dialog);
          QVERIFY(ask != nullptr);
          question = ask->Label1->text() + "|" + ask->Label2->text() + "|" + ask->Label3->text();
          ask->btnYes->click();
        })
        .Then(AcceptMessage());
    Start();
    QVERIFY(script_.Done());
    QVERIFY(window_->TerminationRequested());
    const QString data_file = PathOf("mydata.data");
    QCOMPARE(question, "Cannot load data file " + data_file + ". It appears to be corrput.|" +
                           "Would you like to use the backup file " + PathOf("mydata.backup") +
                           "?|" + "(If you choose \"No\" the program will close.)");
    QVERIFY(last_message_.startsWith("Data file was restored from backup."));
    QVERIFY(QFile::exists(data_file + ".damaged"));
    window_.reset();  // a requested end runs no closing sequence

    Start();  // the next start loads the restored file without a question
    QCOMPARE(ListedNames(), QStringList{"Anna"});
  }

  // Without a usable backup the start offers a way in instead of ending
  // every time: here, the cards the damaged file still holds.
  void aDamagedFileWithoutABackupOpensTheCardsItStillHolds() {
    Start();
    AddCard("Anna");
    AddCardWithBody("Bert", QByteArray(300, 'b'));
    Save();
    Stop();
    QVERIFY(QFile::remove(PathOf("mydata.backup")) || !QFile::exists(PathOf("mydata.backup")));
    QFile data(PathOf("mydata.data"));
    QVERIFY(data.open(QIODevice::ReadWrite));
    QVERIFY(data.resize(data.size() - 150));  // Bert's body is torn
    data.close();

    QString problem;
    script_.Then(ClickButton("btnYes"))
        .Then([&problem](QWidget* dialog) {
          auto* box = qobject_cast<QMessageBox*>(dialog);
          QVERIFY(box != nullptr);
          problem = box->text();
          auto* salvage = box->findChild<QPushButton*>("btnSalvage");
          QVERIFY(salvage != nullptr);
          salvage->click();
        })
        .Then(AcceptMessage());
    Start();
    QVERIFY(script_.Done());
    QVERIFY(!window_->TerminationRequested());
    QCOMPARE(problem, "Backup file " + PathOf("mydata.backup") + " not found.");
    QCOMPARE(last_message_, "1 cards were salvaged from the damaged data file. The damaged file "
                            "is kept as " + PathOf("mydata.data.damaged") + ".");
    QCOMPARE(ListedNames(), QStringList{"Anna"});
    Stop();
  }

  void answeringNoToTheBackupQuestionEndsTheProgram() {
    Start();
    Stop();
    QVERIFY(QFile::remove(PathOf("mydata.data")));
    const QByteArray settings_before = [this] {
      QFile file(PathOf("notavo.config"));
      file.open(QIODevice::ReadOnly);
      return file.readAll();
    }();
    script_.Then(ClickButton("btnNo"));
    Start();
    QVERIFY(script_.Done());
    QVERIFY(window_->TerminationRequested());
    window_.reset();
    QFile settings(PathOf("notavo.config"));
    QVERIFY(settings.open(QIODevice::ReadOnly));
    QCOMPARE(settings.readAll(), settings_before);
    QVERIFY(!QFile::exists(PathOf("mydata.data")));
  }

  // The window is on the screen before the data file is read: the start-up's
  // questions come over it, not before it.
  void theStartUpQuestionsComeOverTheShownWindow() {
    Start();
    AddCard("Anna");
    Save();
    Save();
    Stop();
    DamageDataFile("not a card file");
    bool shown_behind = false;
    script_.Then([this, &shown_behind](QWidget* dialog) {
      shown_behind = window_->isVisible() && window_->windowHandle()->isExposed();
      qobject_cast<TfrmDlgYesNo*>(dialog)->btnYes->click();
    });
    script_.Then(AcceptMessage());
    Start();
    QVERIFY(script_.Done());
    QVERIFY(shown_behind);
  }

  // Keys that reach the window before its cards are read go nowhere: a
  // search typed then would act on no cards.
  void keysBeforeTheCardsAreReadGoNowhere() {
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    QSignalSpy opened(window_.get(), &TfrmMain::CardsOpened);
    window_->show();
    QTest::keyClicks(ui().edtSearch, "x");
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(ui().edtSearch->text(), QString());
    QTest::keyClicks(ui().edtSearch, "y");
    QCOMPARE(ui().edtSearch->text(), QString("y"));
  }

  // The cards are read on a thread of their own: the window goes on (its
  // status bar says how far the load has come while it waits for the data
  // file's lock), keys typed meanwhile wait for the cards and go into the
  // card body (even when another window is active by then), and shortcuts
  // meanwhile go nowhere.
  void theWindowGoesOnWhileTheCardsAreRead() {
    Start();
    AddCard("Anna");
    Save();
    Stop();
    auto other_copy = std::make_unique<DataFileLock>(
        QFile::encodeName(PathOf("mydata.data")).toStdString(), std::chrono::milliseconds(0));
    window_ = std::make_unique<TfrmMain>(ProgramDir());
    QSignalSpy opened(window_.get(), &TfrmMain::CardsOpened);
    window_->show();
    QTRY_COMPARE(window_->statusBar()->currentMessage(), QString("Loading the cards\u2026 0%"));
    QTest::keyClicks(ui().memText, "typed");
    QTest::keyClick(ui().memText, Qt::Key_T, Qt::ControlModifier);  // Stay On Top
    QCOMPARE(opened.count(), 0);
    // The user turns to another window before the cards are there.
    QWidget elsewhere;
    elsewhere.show();
    elsewhere.activateWindow();
    QTRY_VERIFY(elsewhere.isActiveWindow());
    other_copy.reset();
    QTRY_COMPARE(opened.count(), 1);
    QCOMPARE(CurrentName(), QString("Anna"));
    QTRY_COMPARE(ui().memText->toPlainText(), QString("typed"));
    QVERIFY(window_->HasUnsavedChanges());
    QVERIFY(!ui().btnStayOnTop->isChecked());
  }

  // Work that goes on for over half a second shows in the status bar how far
  // it has come; at its end the bar shows what it showed before.
  void longWorkShowsHowFarItHasCome() {
    Start();
    TzebMemTable& cards = probe().Cards();
    cards.ReportProgress(0, mtpcSave);
    cards.ReportProgress(30, mtpcSave);
    QCOMPARE(window_->statusBar()->currentMessage(), QString());  // too soon to say
    QTest::qWait(600);
    cards.ReportProgress(40, mtpcSave);
    QCOMPARE(window_->statusBar()->currentMessage(), QString("Saving the cards\u2026 40%"));
    QCOMPARE(window_->statusBar()->accessibleDescription(), QString("Saving the cards\u2026 40%"));
    cards.ReportProgress(100, mtpcSave);
    QCOMPARE(window_->statusBar()->currentMessage(), QString());
    QCOMPARE(window_->statusBar()->accessibleDescription(), QString());
  }

  // A recovery file that cannot be written must not interrupt typing with a
  // box every two seconds: the status bar says so once, until a write works.
  void aFailedRecoveryWriteIsNotedInTheStatusBar() {
    Start();
    AddCard("Anna");
    QVERIFY(QDir().mkdir(PathOf("mydata.data.unsaved")));
    QTest::keyClicks(ui().memText, "typed");
    window_->KeepUnsavedChanges();
    QVERIFY(QApplication::activeModalWidget() == nullptr);
    const QString note = probe().RecoveryFailureNote();
    QVERIFY(note.startsWith("Unsaved changes cannot be kept safe until you save: "));
    QCOMPARE(window_->statusBar()->currentMessage(), note);
    QCOMPARE(window_->statusBar()->accessibleDescription(), note);
    QVERIFY(QDir().rmdir(PathOf("mydata.data.unsaved")));
    QTest::keyClicks(ui().memText, " more");
    window_->KeepUnsavedChanges();
    QVERIFY(probe().RecoveryFailureNote().isEmpty());
    QVERIFY(window_->statusBar()->currentMessage().isEmpty());
    QVERIFY(window_->statusBar()->accessibleDescription().isEmpty());
  }

  // The bodies the data file holds, as another program would read them now.
  QStringList BodiesInTheDataFile() {
    auto cards = CreateCardTable();
    struct Quiet : DataFileDialogs {
      BackupAnswer AskUseBackup(const BackupQuestion&) override { return BackupAnswer::kNo; }
      void ShowMessage(const std::string&) override {}
      void RequestTermination() override {}
    } dialogs;
    DataFilePersistence reader(*cards, dialogs, PathOf("mydata.data").toStdString());
    if (!reader.LoadDataFile()) return {"(not loadable)"};
    QStringList bodies;
    for (cards->First(); !cards->Eof(); cards->Next())
      bodies << ToQString(cards->FieldByName(kCardText).AsString());
    return bodies;
  }

  void closeQuestionAnswers_data() {
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<int>("saved_cards");
    QTest::newRow("No closes without saving") << "btnNo" << true << 0;
    QTest::newRow("Yes saves, then closes") << "btnYes" << true << 1;
    QTest::newRow("Cancel keeps the window") << "btnCancel" << false << 0;
  }

  void closeQuestionAnswers() {
    QFETCH(QString, answer);
    QFETCH(bool, closed);
    QFETCH(int, saved_cards);
    Start();
    AddCard("Anna");
    QTest::keyClicks(ui().memText, "text");
    const QByteArray button = answer.toLatin1();
    script_.Then(ClickButton(button.constData()));
    window_->close();
    QVERIFY(script_.Done());
    probe().WaitForTheSave();  // a Yes closes once the save is written
    QCOMPARE(window_->isHidden(), closed);
    if (!closed) QCOMPARE(probe().Cards().State(), TDataSetState::dsEdit);
    QCOMPARE(BodiesInTheDataFile().size(), saved_cards);
    if (!closed) Stop();
    window_.reset();
  }

  void typingWhileASaveIsWrittenStaysUnsavedAndTheNextSaveWritesIt() {
    Start();
    AddCardWithBody("Anna", "saved");
    ui().btnSave->trigger();
    QVERIFY(probe().SaveIsBeingWritten());
    QTest::keyClicks(ui().memText, " typed");  // where the cursor stands, at the start
    probe().WaitForTheSave();
    QCOMPARE(BodiesInTheDataFile(), QStringList{"saved"});
    QVERIFY(window_->HasUnsavedChanges());
    QCOMPARE(ui().memText->toPlainText(), QString(" typedsaved"));
    Save();
    QCOMPARE(BodiesInTheDataFile(), QStringList{" typedsaved"});
    QVERIFY(!window_->HasUnsavedChanges());
  }

  void aSaveAskedForWhileOneIsWrittenRunsAfterIt() {
    Start();
    AddCardWithBody("Anna", "saved");
    ui().btnSave->trigger();
    QTest::keyClicks(ui().memText, " typed");
    ui().btnSave->trigger();  // the first is still being written
    probe().WaitForTheSave();
    probe().WaitForTheSave();
    QCOMPARE(BodiesInTheDataFile(), QStringList{" typedsaved"});
    QVERIFY(!window_->HasUnsavedChanges());
  }

  void aCloseWhileASaveIsWrittenWaitsForItAndAsksAboutWhatCameAfter() {
    Start();
    AddCardWithBody("Anna", "saved");
    ui().btnSave->trigger();
    QTest::keyClicks(ui().memText, " typed");  // where the cursor stands, at the start
    script_.Then(ClickButton("btnYes"));
    QVERIFY(!window_->close());
    QVERIFY2(!script_.Done(), "the close asked while the save was being written");
    probe().WaitForTheSave();  // the first save, after which the close asks
    QVERIFY(script_.Done());
    probe().WaitForTheSave();  // the save the answer asked for
    QVERIFY(window_->isHidden());
    QCOMPARE(BodiesInTheDataFile(), QStringList{" typedsaved"});
    window_.reset();
  }

  void savedCardsCloseWithoutAQuestion() {
    Start();
    AddCard("Anna");
    Save();
    QVERIFY(!window_->HasUnsavedChanges());
    QVERIFY(window_->close());
    window_.reset();
  }

  void anErrorThatNoHandlerCatchesIsShownAndTheProgramGoesOn() {
    Start();
    AddCard("Anna");
    script_.Then(AcceptMessage());
    QTimer::singleShot(0, [] { throw Exception("Nobody caught this"); });
    QTRY_VERIFY(script_.Done());
    QCOMPARE(last_message_, QString("Nobody caught this."));
    QCOMPARE(ListedNames(), QStringList{"Anna"});
  }
};

const RegisterWindowTests<StartAndCloseTest> registered;

}  // namespace notavo::testing

#include "start_and_close_test.moc"
