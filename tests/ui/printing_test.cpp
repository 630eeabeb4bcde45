/*
 * Tests the main window's print preview and PDF export. Each test starts the window, adds cards,
 * queues a handler on script_ for the modal dialog a command will open, triggers the command, then
 * checks with script_.Done() that the handler ran. The PDF itself is written through probe(),
 * which bypasses the file dialog, and the file's bytes are then searched for its title and
 * creator.
 */
#include "window_test.h"

namespace notavo::testing {

// Printing through the preview and exporting to PDF.
class PrintingTest : public WindowTest {
  Q_OBJECT

 private slots:
  void printOpensAMaximisedPreviewOfTheSelectedCard() {
    Start();
    AddCard("Anna");
    AddCard("Bert");
    // Only Anna matches "ann", so the preview is expected to hold that one card on a single page.
    SetSearchText("ann");
    QString zoom_shown;
    script_.Then([&zoom_shown](QWidget* dialog) {
      auto* preview = qobject_cast<QPrintPreviewDialog*>(dialog);
      QVERIFY(preview != nullptr);
      // the toolbar shows the zoom in effect
      if (auto* zoom = preview->findChild<QComboBox*>()) zoom_shown = zoom->currentText();
      preview->reject();
      QVERIFY(preview->windowState() & Qt::WindowMaximized);
      auto* view = preview->findChild<QPrintPreviewWidget*>();
      QVERIFY(view != nullptr);
      QCOMPARE(view->zoomFactor(), 1.5);
      QCOMPARE(view->pageCount(), 1);
    });
    ui().btnPrint->trigger();
    QVERIFY(script_.Done());
    QVERIFY2(zoom_shown.startsWith("150"), qPrintable(zoom_shown));
    QCOMPARE(probe().CurrentCardReport().Name(), QString("Anna"));

    // The export starts in the documents folder with the card's name.
    QString suggested;
    script_.Then([&suggested](QWidget* dialog) {
      auto* files = qobject_cast<QFileDialog*>(dialog);
      QVERIFY(files != nullptr);
      suggested = files->selectedFiles().value(0);
      files->reject();
    });
    ui().btnExportPdf->trigger();
    QVERIFY(script_.Done());
    QDir documents(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // Where the documents folder does not exist, the suggested path is expected to fall back to
    // the home folder.
    if (!documents.exists()) documents = QDir::home();
    QCOMPARE(suggested, documents.filePath("Anna.pdf"));
    probe().ExportPdf(PathOf("card.pdf"));
    QFile pdf(PathOf("card.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // title and creator, as Qt writes them: UTF-16 with its byte-order mark
    const auto utf16 = [](const QString& text) {
      // Big-endian after the two marker bytes: each QChar adds its high byte, then its low byte,
      // so "Anna" becomes 2 + 4×2 = 10 bytes.
      QByteArray raw("\xFE\xFF");
      for (const QChar c : text)
        raw.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
      return raw;
    };
    QVERIFY(bytes.contains("/Title (" + utf16("Anna") + ")"));
    QVERIFY(bytes.contains("/Creator (" + utf16("Torvane Notavo") + ")"));
  }

  void anExportThatCannotBeWrittenSaysSo() {
    Start();
    AddCard("Anna");
    script_.Then(AcceptMessage());
    // The folder does not exist, so the write fails. The message must start with the path and a
    // full stop, and no file may be left behind.
    probe().ExportPdf(PathOf("no such folder/Anna.pdf"));
    QVERIFY(script_.Done());
    QVERIFY2(
        last_message_.startsWith("Cannot export to " + PathOf("no such folder/Anna.pdf") + ". "),
        qPrintable(last_message_));
    QVERIFY(!QFile::exists(PathOf("no such folder/Anna.pdf")));
  }
};

const RegisterWindowTests<PrintingTest> registered;

}  // namespace notavo::testing

#include "printing_test.moc"
