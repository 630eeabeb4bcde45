/*
 * Tests what the window keeps in notavo.config and restores on the next Start, along with keys,
 * tooltips, captions, status panels, Help, About and the load-time recovery dialogs. Most tests
 * run Start/Stop cycles, editing the file directly or reading it back with ProfileFile after Stop
 * has written it. Modal dialogs are answered through script_ handlers queued before the command
 * that opens them. UrlCatcher stands in for the desktop's file opener, so Help's target can be
 * checked without launching anything.
 */
#include "window_test.h"

namespace notavo::testing {

// Takes the place of the desktop's program for opening files.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  // Holds the last URL passed to Open; it stays empty until the handler is called.
  QUrl opened;

 public slots:
  // Matched by name in QDesktopServices::setUrlHandler, which passes the URL it was asked to open.
  void Open(const QUrl& url) { opened = url; }
};

// What the settings file keeps, the window's keys, captions and panels, help and about.
class SettingsTest : public WindowTest {
  Q_OBJECT

 private slots:
  void settingsValuesAreAppliedWithTheirDefaults() {
    Start();
    // The first Start/Stop creates the program folder and a config file, which is then overwritten
    // with the test's own contents.
    Stop();
    QFile config(PathOf("notavo.config"));
    QVERIFY(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Width and colour hold text that is not a usable value, while height and font size are plain;
    // only the plain ones may take effect.
    config.write(
        "[form]\ntop=0x20\nleft=40\nwidth=letters\nheight=500\n[font]\nname=DejaVu Sans\n"
        "color=nonsense\nsize=14\n");
    config.close();
    Start();
    // Because a config file already exists, this start must not count as the first run.
    QVERIFY(!probe().Session().FirstRun());
    // The unreadable width falls back to the default of 644, while the height of 500 is taken as
    // written.
    QCOMPARE(window_->width(), 644);
    QCOMPARE(window_->height(), 500);
    QCOMPARE(ui().comboSize->currentText(), QString("14"));
    // an unreadable colour falls back to black
    QCOMPARE(ui().comboColor->Color(), 0u);
    QCOMPARE(ui().memText->font().pointSize(), 14);
  }

  void fontColourAndSizeReachTheSettingsFile() {
    Start();
    ui().comboColor->SetColor(0x000000FF);
    ui().comboSize->setEditText("72");
    // The size is set through both the activated signal and the change handler, with 72 in the
    // edit field each time.
    emit ui().comboSize->activated(0);
    ui().comboSize->setEditText("72");
    probe().Font().comboSizeChange();
    QCOMPARE(ui().memText->font().pointSize(), 72);
    // 0x000000FF shows as red and is written back as the eight hex digits "000000FF".
    QCOMPARE(ui().memText->palette().color(QPalette::Text), QColor(Qt::red));
    Stop();
    ProfileFile file(PathOf("notavo.config").toStdString());
    QCOMPARE(QString::fromStdString(file.ReadString("font", "color", "")), QString("000000FF"));
    QCOMPARE(file.ReadInteger("font", "size", 0), 72);
    Start();
    QCOMPARE(ui().comboSize->currentText(), QString("72"));
  }

  void splitterPositionsAreKeptInTheSettingsFile() {
    Start();
    const int card_area = ui().cxSplitter1->width() - ui().cxSplitter1->handleWidth();
    // Handle width is taken off so the two panes add up to the splitter's space, with 230 going to
    // the second pane.
    ui().cxSplitter1->setSizes({card_area - 230, 230});
    // setSizes does not emit splitterMoved, so the signal is sent by hand for the window to record
    // the new position.
    emit ui().cxSplitter1->splitterMoved(card_area - 230, 1);
    const int column = ui().cxSplitter2->height() - ui().cxSplitter2->handleWidth();
    ui().cxSplitter2->setSizes({60, column - 60});
    emit ui().cxSplitter2->splitterMoved(60, 1);
    Stop();
    ProfileFile file(PathOf("notavo.config").toStdString());
    QCOMPARE(file.ReadInteger("layout", "card_list_width", 0), 230);
    QCOMPARE(file.ReadInteger("layout", "search_strip_height", 0), 60);
    // Writing the layout keys must leave the rest of the file alone; 10 is the expected default
    // font size.
    QCOMPARE(file.ReadInteger("font", "size", 0), 10);  // the other keys stay
    Start();
    QCOMPARE(ui().cxSplitter1->sizes().value(1), 230);
    QCOMPARE(ui().cxSplitter2->sizes().value(0), 60);
  }

  void closingWhileMaximisedKeepsTheNormalBounds() {
    Start();
    window_->showMaximized();
    // Closing while maximised must store the maximised flag, but keep the normal width of 644
    // rather than the maximised one.
    QVERIFY(window_->close());
    window_.reset();
    ProfileFile file(PathOf("notavo.config").toStdString());
    QVERIFY(file.ReadBool("form", "maximized", false));
    QCOMPARE(file.ReadInteger("form", "width", 0), 644);
  }

  void aboutShowsTheVersionAndWhereTheCardsAre() {
    Start();
    QString data_file_shown;
    script_.Then([&data_file_shown](QWidget* dialog) {
      auto* about = qobject_cast<TfrmAbout*>(dialog);
      QVERIFY(about != nullptr);
      QCOMPARE(about->lblVersion->text(), QString("Torvane Notavo 3.23"));
      QVERIFY(!about->lblDescription->text().isEmpty());
      data_file_shown = about->lblDataFile->text();
      about->Button1->click();
    });
    ui().dxBarLargeButton8->trigger();
    QVERIFY(script_.Done());
    // The About box must name the data file by its full path in the program folder.
    QCOMPARE(data_file_shown, "Your cards are stored in " + PathOf("mydata.data") + ".");
  }

  void lockKeysShowInTheStatusBar() {
    // LockCapsOnServer(true) succeeds only where Caps Lock can be set on the X server; elsewhere
    // the test falls through to the keypress check.
    if (LockCapsOnServer(true)) {
      struct Unlock {
        // A failing QVERIFY returns early, so the destructor is what turns Caps Lock off again in
        // every case.
        ~Unlock() { LockCapsOnServer(false); }
      } unlock_when_done;
      // On X11 the panels show the keyboard as it is: from the start, and
      // after a change made while another window had the keyboard.
      Start();
      QVERIFY(ui().lblCaps->isEnabled());
      QVERIFY(LockCapsOnServer(false));
      QEvent activate(QEvent::WindowActivate);
      // The change was made while the window was not being told, so only the activation event lets
      // it read the state anew.
      QApplication::sendEvent(window_.get(), &activate);
      QVERIFY(!ui().lblCaps->isEnabled());
      return;
    }
    // Where the platform cannot tell, each press toggles the panel.
    Start();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    const bool before = ui().lblCaps->isEnabled();
    QTest::keyClick(window_->windowHandle(), Qt::Key_CapsLock);
    // Whatever state the panel had, one press must flip it.
    QCOMPARE(ui().lblCaps->isEnabled(), !before);
  }

  void dialogsShowExactlyTheirCaptions() {
    Start();
    // CaptionOnServer gives no value where no X server is present, and the test is then skipped.
    if (!CaptionOnServer(*window_)) QSKIP("only an X server shows the captions a user sees");
    QCOMPARE(*CaptionOnServer(*window_), QString("Torvane Notavo"));
    QStringList captions;
    script_.Then([&captions](QWidget* dialog) {
      // A caption that cannot be read is recorded as "?", so the final comparison fails with the
      // list shown.
      captions << CaptionOnServer(*dialog).value_or("?");
      dialog->findChild<QPushButton*>("CancelBtn")->click();
    });
    ui().btnNew->trigger();
    script_.Then([&captions](QWidget* dialog) {
      captions << CaptionOnServer(*dialog).value_or("?");
      qobject_cast<TfrmAbout*>(dialog)->Button1->click();
    });
    ui().dxBarLargeButton8->trigger();
    QVERIFY(script_.Done());
    // The handlers run in the order their commands opened dialogs: first New, then
    // dxBarLargeButton8.
    QCOMPARE(captions, (QStringList{"Name", "About Torvane Notavo"}));
  }

  // Each command has a picture of its own from the icon theme (Breeze where
  // the desktop has none), and its whole caption at the default width.
  void everyCommandHasItsOwnPictureAndItsWholeCaption() {
    Start();
    QStringList pictures;
    for (QAction* action :
         {ui().btnSave, ui().btnPrint, ui().btnExportPdf, ui().btnNew,
          ui().btnDelete, ui().btnRename, ui().btnFind, ui().dxBarLargeButton2,
          ui().btnCut, ui().dxBarButton1, ui().btnHelp, ui().dxBarLargeButton8,
          ui().btnExit}) {
      QVERIFY2(!action->icon().name().isEmpty(), qPrintable(action->objectName()));
      pictures << action->icon().name();
    }
    // A set the same size as the list means no two actions share an icon name.
    QCOMPARE(QSet<QString>(pictures.begin(), pictures.end()).size(), pictures.size());
    for (QToolButton* button : ui().dxRibbon1->findChildren<QToolButton*>()) {
      // Buttons with no action or no text are skipped; each other button must be at least as wide
      // as its size hint, so its caption is not cut.
      if (button->defaultAction() == nullptr || button->text().isEmpty()) continue;
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
  }

  // The state shows on the button, and the window is never re-created.
  void stayOnTopTogglesTheSameWindow() {
    Start();
    window_->show();
    // The native window id is taken after show, so the same id afterwards means toggling the flag
    // did not re-create the window.
    const WId window = window_->winId();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    // Only where the server reports the above state is that state also waited on.
    const bool on_x11 = StaysAboveOnServer(*window_).has_value();
    ui().btnStayOnTop->click();
    QVERIFY(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
    QVERIFY(ui().btnStayOnTop->isChecked());
    // A busy window manager may take a while.
    if (on_x11) QTRY_VERIFY_WITH_TIMEOUT(StaysAboveOnServer(*window_).value_or(false), 20000);
    QCOMPARE(window_->winId(), window);
    ui().btnStayOnTop->click();
    QVERIFY(!(window_->windowHandle()->flags() & Qt::WindowStaysOnTopHint));
    QVERIFY(!ui().btnStayOnTop->isChecked());
    if (on_x11) QTRY_VERIFY_WITH_TIMEOUT(!StaysAboveOnServer(*window_).value_or(true), 20000);
    QCOMPARE(window_->winId(), window);
  }

  void focusStartsInTheBodyAndTabFollowsTheLayout() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    Save();
    Stop();
    Start();
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    QCOMPARE(QApplication::focusWidget(), ui().memText);
    // Tab must move focus rather than insert a tab, so the body of the restored card stays empty.
    QTest::keyClick(ui().memText, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ui().gridNames);
    QCOMPARE(ui().memText->toPlainText(), QString());
    const QString current = CurrentName();
    QTest::keyClick(ui().gridNames, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), ui().edtSearch);
    QCoreApplication::processEvents();
    // Moving focus to the search box must not change the current card.
    QCOMPARE(CurrentName(), current);
  }

  void theStatusPanelsStayWhileAHintIsShown() {
    Start();
    // Shows the Save command's hint in the status bar; the check is that the lock-key and
    // stay-on-top panels are not hidden by it.
    ui().btnSave->showStatusText(window_.get());
    QVERIFY(window_->statusBar()->currentMessage().startsWith("Save"));
    for (QWidget* panel : std::initializer_list<QWidget*>{
             ui().lblCaps, ui().lblNum, ui().lblScroll, ui().btnStayOnTop})
      QVERIFY2(panel->isVisible(), qPrintable(panel->objectName()));
  }

  void aProgramFolderBeyondAsciiIsShownAndOpenedAsNamed() {
    // The folder name holds a character beyond ASCII, and the data file and help path must still
    // resolve inside it.
    UseProgramFolder(QString::fromUtf8("jos\xc3\xa9"));
    Start();
    QVERIFY(QFile::exists(PathOf("mydata.data")));
    QFile help(PathOf("notavo.chm"));
    QVERIFY(help.open(QIODevice::WriteOnly));
    help.close();
    UrlCatcher catcher;
    // The handler is removed straight after each trigger, so later tests use the normal opener.
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    ui().btnHelp->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QCOMPARE(catcher.opened.toLocalFile(), PathOf("notavo.chm"));
    // without its file, Help says what is missing
    QVERIFY(help.remove());
    script_.Then(AcceptMessage());
    ui().btnHelp->trigger();
    QVERIFY(script_.Done());
    QCOMPARE(last_message_, "The help file " + PathOf("notavo.chm") + " was not found.");
    // ... unless the manual ships beside the program
    const QString manual = QDir(QCoreApplication::applicationDirPath()).filePath("manual.html");
    QFile shipped(manual);
    QVERIFY(shipped.open(QIODevice::WriteOnly));
    shipped.close();
    QDesktopServices::setUrlHandler("file", &catcher, "Open");
    ui().btnHelp->trigger();
    QDesktopServices::unsetUrlHandler("file");
    QVERIFY(shipped.remove());
    QCOMPARE(catcher.opened.toLocalFile(), manual);
    Stop();

    DamageDataFile("damaged");
    QString question;
    // The handlers answer in order: the damaged-file question with Yes, then the dialog holding
    // btnClose, then the final message.
    script_
        .Then([&question](QWidget* dialog) {
          auto* ask = qobject_cast<TfrmDlgYesNo*>(dialog);
          QVERIFY(ask != nullptr);
          // Both labels are joined with "|", so one comparison checks the two lines and their
          // split.
          question = ask->Label1->text() + "|" + ask->Label2->text();
          ask->btnYes->click();
        })
        .Then(ClickButton("btnClose"))
        .Then(AcceptMessage());
    Start();
    QVERIFY(script_.Done());
    QCOMPARE(question, "Cannot load data file " + PathOf("mydata.data") +
                           ". It appears to be corrput.|Would you like to use the backup file " +
                           PathOf("mydata.backup") + "?");
    // no backup: the way to recover the damaged file's cards is named
    QCOMPARE(last_message_, "Backup file " + PathOf("mydata.backup") +
                                " not found. The program will now close. The cards that " +
                                PathOf("mydata.data") +
                                " still holds can be recovered with \"notavo-cli salvage\".");
    // The program has reported that it will close, so the window is dropped here instead of going
    // through Stop.
    window_.reset();
  }

  void standardKeysRunTheirCommands_data() {
    QTest::addColumn<QKeySequence>("keys");
    // Rows with an empty dialog queue no handler, so script_.Done() holds at once.
    QTest::addColumn<QString>("dialog");  // the modal window the command opens, or "" for none
    QTest::newRow("New") << QKeySequence(QKeySequence::New) << "frmName";
    QTest::newRow("Print") << QKeySequence(QKeySequence::Print) << "reportPreview";
    QTest::newRow("Quit asks to save") << QKeySequence("Ctrl+Q") << "frmClose";
    QTest::newRow("Save") << QKeySequence(QKeySequence::Save) << "";
    QTest::newRow("Find") << QKeySequence(QKeySequence::Find) << "";
  }

  void standardKeysRunTheirCommands() {
    QFETCH(QKeySequence, keys);
    QFETCH(QString, dialog);
    Start();
    AddCard("Anna");
    // The search text is set first so the Find row can check that its text is selected again.
    SetSearchText("an");
    window_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
    ui().memText->setFocus();
    QString opened;
    if (!dialog.isEmpty()) {
      script_.Then([&opened](QWidget* modal) {
        opened = modal->objectName();
        // The preview and the close prompt are both dismissed with reject, so Quit does not end
        // the program.
        if (auto* preview = qobject_cast<QDialog*>(modal)) preview->reject();
      });
    }
    QTest::keySequence(window_->windowHandle(), keys);
    // QTRY because a key sequence may open its dialog only once events are processed.
    QTRY_VERIFY(script_.Done());
    QCOMPARE(opened, dialog);
    if (QTest::currentDataTag() == QString("Save")) QVERIFY(!window_->HasUnsavedChanges());
    if (QTest::currentDataTag() == QString("Find")) {
      QCOMPARE(QApplication::focusWidget(), ui().edtSearch);
      QCOMPARE(ui().edtSearch->selectedText(), QString("an"));
    }
    // No row may close the window, including Quit, whose prompt was rejected.
    QVERIFY(window_->isVisible());
  }

  void keysShowInHintsAndExitEndsTheMenu() {
    Start();
    QCOMPARE(ui().btnSave->toolTip(),
             "Save (" + QKeySequence(QKeySequence::Save).toString(QKeySequence::NativeText) + ")");
    QCOMPARE(ui().btnRename->toolTip(), QString("Rename (F2)"));
    QVERIFY(ui().btnDelete->toolTip().startsWith("Delete (Del"));
    // Exit must be the last action in the ribbon's application menu.
    QCOMPARE(ui().dxRibbon1->ApplicationMenu()->actions().last(), ui().btnExit);
  }
};

const RegisterWindowTests<SettingsTest> registered;

}  // namespace notavo::testing

#include "settings_test.moc"
