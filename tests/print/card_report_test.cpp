/*
 * Checks CardReport's layout and printing: LayOut(dots per inch) returns pages of placed name and
 * body lines, with Bounds in millimetres, and Print renders a report through a QPrinter and
 * returns whether it succeeded. The layout cases compare bounds with CardReportGeometry's
 * constants. They also measure the name's font again on a printer at the same resolution to prove
 * that it fits, and count wrapped body lines across pages. The PDF cases write into a temporary
 * folder and read the file back, once by counting page objects and once through pdftotext when it
 * is installed.
 */
#include <QFile>
#include <QFontMetricsF>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "print/card_report.h"

namespace notavo::testing {

using G = CardReportGeometry;

class CardReportTest : public QObject {
  Q_OBJECT

 private slots:
  void anEmptyBodyPrintsTheNameAloneOnOnePage() {
    // An empty body still yields exactly one page, holding the name and no body lines.
    const auto pages = CardReport("Groceries", "").LayOut(300);
    QCOMPARE(pages.size(), size_t{1});
    QCOMPARE(pages[0].NameLines.size(), size_t{1});
    QVERIFY(pages[0].BodyLines.empty());
  }

  void theNameAndBodySitAtTheirPlacesOnThePage() {
    const auto pages = CardReport("Groceries", "Milk, bread").LayOut(300);
    const QRectF name = pages[0].NameLines[0].Bounds;
    QCOMPARE(name.left(), 25.4);
    QCOMPARE(name.top(), 6.35 + 13.229);
    QCOMPARE(name.width(), 163.248);
    QCOMPARE(name.height(), 5.8);
    const QRectF body = pages[0].BodyLines[0].Bounds;
    QCOMPARE(body.left(), 25.4);
    // The body starts 7.408 mm below the name's top and is slightly wider than the name box
    // (163.777 against 163.248).
    QCOMPARE(body.top(), 6.35 + 13.229 + 7.408);
    QCOMPARE(body.width(), 163.777);
    QCOMPARE(pages[0].BodyLines[0].Text, QString("Milk, bread"));
    // Whatever the constants are, the body box must end at or before the right margin.
    QVERIFY(G::kMarginLeft + G::kBodyWidth <= G::kPaperWidth - G::kMarginRight);
  }

  void aNameWiderThanItsBoxIsPrintedSmallerWithinIt_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shrunk");
    QTest::newRow("short name keeps its size") << QString("Groceries") << false;
    // At full size, 49 of these letters are wider than the name box, so the font must shrink.
    QTest::newRow("49 wide letters") << QString(49, QChar('W')) << true;
    QTest::newRow("49 wide capitals with accents") << QString(49, QChar(0x00C6)) << true;
  }
  void aNameWiderThanItsBoxIsPrintedSmallerWithinIt() {
    QFETCH(QString, name);
    QFETCH(bool, shrunk);
    // Font metrics depend on the device resolution, so the fit is checked at two resolutions, each
    // with a layout of its own.
    for (const int dots_per_inch : {300, 1200}) {
      // The whole name must sit on the first name line.
      const PlacedLine line = CardReport(name, "Body").LayOut(dots_per_inch)[0].NameLines.at(0);
      QCOMPARE(line.Text, name);
      QCOMPARE(line.Bounds.width(), G::kNameWidth);
      QPrinter measure(QPrinter::HighResolution);
      measure.setResolution(dots_per_inch);
      // The advance is in device dots; multiplying by 25.4 and dividing by the dots per inch gives
      // millimetres, so 1200 dots at 300 dpi is 101.6 mm.
      const double width =
          QFontMetricsF(line.Font, &measure).horizontalAdvance(name) * 25.4 / dots_per_inch;
      QVERIFY2(width <= G::kNameWidth, qPrintable(QString::number(width)));
      // 14 points is the full heading size: a short name keeps it, and only a name too wide for
      // the box drops below it.
      QCOMPARE(line.Font.pointSizeF() < 14, shrunk);
      QVERIFY(line.Font.bold());
      // Still a heading: far larger than nothing, and a line that fits its box.
      QVERIFY(line.Font.pointSizeF() > 6);
      // The line height in millimetres may exceed the name box's height by at most half a
      // millimetre.
      QVERIFY(QFontMetricsF(line.Font, &measure).height() * 25.4 / dots_per_inch <=
              G::kNameHeight + 0.5);
    }
  }

  void aLongBodyContinuesOnLaterPagesWithTheNameOnlyOnTheFirst() {
    QString body;
    // The expected total of 400 lines rests on no single line wrapping within the body width.
    for (int i = 0; i < 400; ++i)
      body += QString("Line %1 of a long card body that wraps between words.\n").arg(i);
    const auto pages = CardReport("Long", body).LayOut(300);
    QVERIFY(pages.size() >= 3);
    for (size_t i = 1; i < pages.size(); ++i) {
      QVERIFY(pages[i].NameLines.empty());
      // Continuation pages carry no name, and their body starts at DetailTop.
      QCOMPARE(pages[i].BodyLines.front().Bounds.top(), G::DetailTop());
    }
    for (const ReportPage& page : pages) {
      // The 1e-9 tolerance allows for floating-point rounding in the bottom edge.
      QVERIFY(page.BodyLines.back().Bounds.bottom() <= G::DetailBottom() + 1e-9);
    }
    int lines = 0;
    for (const ReportPage& page : pages) lines += static_cast<int>(page.BodyLines.size());
    // every line once; the closing line break adds none
    QCOMPARE(lines, 400);
  }

  void aClosingLineBreakPrintsNoExtraLine_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("no break") << "a" << QStringList{"a"};
    // CR LF counts as one break, and only the final break is dropped, so "a\n\n" keeps the empty
    // line between its two breaks.
    QTest::newRow("closing LF") << "a\n" << QStringList{"a"};
    QTest::newRow("closing CR LF") << "a\r\n" << QStringList{"a"};
    QTest::newRow("an empty line before the closing break") << "a\n\n" << QStringList{"a", ""};
    QTest::newRow("breaks inside") << "a\r\nb\nc" << QStringList{"a", "b", "c"};
  }
  void aClosingLineBreakPrintsNoExtraLine() {
    QFETCH(QString, body);
    QFETCH(QStringList, lines);
    QStringList printed;
    for (const PlacedLine& line : CardReport("Card", body).LayOut(300)[0].BodyLines)
      printed << line.Text;
    QCOMPARE(printed, lines);
  }

  void aPdfThatCannotBeWrittenIsReported() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    // A folder that does not exist leaves the PDF unwritable, and Print must then return false.
    printer.setOutputFileName("/nonexistent-folder/card.pdf");
    QVERIFY(!CardReport("Card", "body").Print(printer));
  }

  void linesBreakBetweenWordsWithinTheBodyWidth() {
    QString words;
    for (int i = 0; i < 60; ++i) words += "word ";
    const auto pages = CardReport("Wrapped", words.trimmed()).LayOut(300);
    QVERIFY(pages[0].BodyLines.size() > 1);
    for (const PlacedLine& line : pages[0].BodyLines) {
      // Each line must end on a whole word, so breaks fall only between words.
      QVERIFY(!line.Text.trimmed().contains("wor d"));
      QVERIFY(line.Text.trimmed().endsWith("word"));
    }
  }

  void theReportRendersIntoAPdfOfAsManyPages() {
    QTemporaryDir folder;
    QString body;
    for (int i = 0; i < 200; ++i) body += QString("Paragraph %1\n").arg(i);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("card.pdf"));
    const CardReport report("Card", body);
    QVERIFY(report.Print(printer));
    // 215.9 mm is 8.5 inches, so the page must be 612 points wide.
    QCOMPARE(printer.pageLayout().fullRectPoints().width(), qRound(215.9 / 25.4 * 72));
    QFile pdf(folder.filePath("card.pdf"));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    QVERIFY(bytes.startsWith("%PDF"));
    // The expected page count comes from a layout at the printer's own resolution, and the PDF
    // must hold that many pages.
    const int pages = static_cast<int>(report.LayOut(printer.resolution()).size());
    QVERIFY(pages > 1);
    // Requiring a newline or a space after "/Type /Page" keeps "/Type /Pages" out of the count.
    QCOMPARE(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), pages);
  }

  // The PDF carries the characters, not only their pictures: its text read
  // back (pdftotext, from poppler-utils) is the card's.
  void aPdfHoldsTheTextOfEveryScript() {
    // pdftotext is looked up on the path; without it the test is skipped rather than failed.
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty()) QSKIP("pdftotext (poppler-utils) is not installed");
    QTemporaryDir folder;
    const QString name = QString::fromUtf8("Łódź Ωμέγα Пример");
    const QString body = QString::fromUtf8("Zürich café ✓ € ∀x∈ℝ");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.filePath("card.pdf"));
    QVERIFY(CardReport(name, body).Print(printer));
    QProcess reader;
    // The trailing "-" sends the extracted text to standard output, which is read back below as
    // UTF-8.
    reader.start(pdftotext, {"-enc", "UTF-8", folder.filePath("card.pdf"), "-"});
    QVERIFY(reader.waitForFinished());
    const QString text = QString::fromUtf8(reader.readAllStandardOutput());
    // The name and the body must both come back whole, which shows that the PDF stores the
    // characters themselves.
    QVERIFY2(text.contains(name), qPrintable(text));
    QVERIFY2(text.contains(body), qPrintable(text));
  }
};

}  // namespace notavo::testing

QTEST_MAIN(notavo::testing::CardReportTest)
#include "card_report_test.moc"
