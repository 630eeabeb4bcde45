#pragma once

#include <QFont>
#include <QRectF>
#include <QString>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace notavo {

// The card printout: the name as a heading and the body below it, wrapped
// between words and continued on as many pages as it needs. Lengths are in
// millimetres from the paper's top left corner.
struct CardReportGeometry {
  static constexpr double kPaperWidth = 215.9;
  static constexpr double kPaperHeight = 279.401;
  static constexpr double kMarginLeft = 25.4;
  static constexpr double kMarginRight = 25.4;
  static constexpr double kMarginTop = 6.35;
  static constexpr double kMarginBottom = 6.35;
  static constexpr double kHeaderHeight = 13.229;
  static constexpr double kFooterHeight = 13.229;
  static constexpr double kNameWidth = 163.248;
  static constexpr double kNameHeight = 5.8;
  static constexpr double kBodyTop = 7.408;  // below the top of the detail band
  static constexpr double kBodyWidth = 163.777;

  static constexpr double DetailTop() { return kMarginTop + kHeaderHeight; }
  static constexpr double DetailBottom() { return kPaperHeight - kMarginBottom - kFooterHeight; }
};

// One line of text placed on a page.
struct PlacedLine {
  QRectF Bounds;  // millimetres
  QString Text;
  QFont Font;  // what the line is printed in
};

struct ReportPage {
  std::vector<PlacedLine> NameLines;  // on the first page only
  std::vector<PlacedLine> BodyLines;
};

// Lays a card out on pages; what Render paints, so tests can check positions.
class CardReport {
 public:
  CardReport(QString name, QString body);

  const QString& Name() const { return name_; }
  const QString& Body() const { return body_; }

  // Arial 14 pt bold (the platform substitutes a missing face); a name too
  // wide for its box is printed smaller, so that it fits on the box's line.
  static QFont NameFont();
  static QFont BodyFont();  // Arial 10 pt

  // Lines of the card, page by page, measured for a device of this resolution.
  std::vector<ReportPage> LayOut(int dots_per_inch) const;
  // Sets the printer's paper to the report's, then paints every page. False
  // when the printer could not take them (a PDF file that cannot be written).
  [[nodiscard]] bool Print(QPrinter& printer) const;

 private:
  void PaintPage(QPainter& painter, const ReportPage& page, double dots_per_millimetre) const;

  QString name_;
  QString body_;
};

}  // namespace notavo
