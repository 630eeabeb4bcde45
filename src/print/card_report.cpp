#include "print/card_report.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextLayout>
#include <QTextOption>

namespace notavo {
namespace {

using G = CardReportGeometry;
constexpr double kMillimetresPerInch = 25.4;

// Wraps the text between words to the width; lines in device units with their
// heights. A word longer than the width stays whole and runs over.
std::vector<std::pair<QString, double>> WrapLines(const QString& text, const QFont& font,
                                                  double width_in_dots, QPaintDevice* device) {
  std::vector<std::pair<QString, double>> lines;
  QString normalized = text;
  normalized.replace("\r\n", "\n");
  normalized.replace('\r', '\n');
  // The break that ends the last line starts no line of its own.
  if (normalized.endsWith('\n')) normalized.chop(1);
  for (const QString& paragraph : normalized.split('\n')) {
    QTextLayout layout(paragraph, font, device);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    const size_t before = lines.size();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
      line.setLineWidth(width_in_dots);
      lines.emplace_back(paragraph.mid(line.textStart(), line.textLength()), line.height());
    }
    layout.endLayout();
    if (lines.size() == before) lines.emplace_back(QString(), QFontMetricsF(font, device).height());
  }
  return lines;
}

// The name font, made smaller when the name would run out of its box.
QFont NameFontToFit(const QString& name, double width_in_dots, QPaintDevice* device) {
  QFont font = CardReport::NameFont();
  const double natural = QFontMetricsF(font, device).horizontalAdvance(name);
  if (natural <= width_in_dots) return font;
  font.setPointSizeF(font.pointSizeF() * width_in_dots / natural);
  // Text does not shrink exactly with its size (hinting, rounding).
  while (QFontMetricsF(font, device).horizontalAdvance(name) > width_in_dots &&
         font.pointSizeF() > 1) {
    font.setPointSizeF(font.pointSizeF() * 0.95);
  }
  return font;
}

}  // namespace

CardReport::CardReport(QString name, QString body)
    : name_(std::move(name)), body_(std::move(body)) {}

QFont CardReport::NameFont() {
  QFont font("Arial", 14, QFont::Bold);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

QFont CardReport::BodyFont() {
  QFont font("Arial", 10);
  font.setStyleHint(QFont::SansSerif);
  return font;
}

std::vector<ReportPage> CardReport::LayOut(int dots_per_inch) const {
  QPrinter measure(QPrinter::HighResolution);
  measure.setResolution(dots_per_inch);
  const double dots_per_millimetre = dots_per_inch / kMillimetresPerInch;

  std::vector<ReportPage> pages(1);
  pages.front().NameLines.push_back(
      {QRectF(G::kMarginLeft, G::DetailTop(), G::kNameWidth, G::kNameHeight), name_,
       NameFontToFit(name_, G::kNameWidth * dots_per_millimetre, &measure)});

  double top = G::DetailTop() + G::kBodyTop;
  if (body_.isEmpty()) return pages;
  for (const auto& [text, height_in_dots] :
       WrapLines(body_, BodyFont(), G::kBodyWidth * dots_per_millimetre, &measure)) {
    const double height = height_in_dots / dots_per_millimetre;
    // A line that does not fit continues the body at the top of the next page's detail band.
    if (top + height > G::DetailBottom() && top > G::DetailTop()) {
      pages.emplace_back();
      top = G::DetailTop();
    }
    pages.back().BodyLines.push_back(
        {QRectF(G::kMarginLeft, top, G::kBodyWidth, height), text, BodyFont()});
    top += height;
  }
  return pages;
}

void CardReport::PaintPage(QPainter& painter, const ReportPage& page,
                           double dots_per_millimetre) const {
  const auto to_dots = [dots_per_millimetre](const QRectF& bounds) {
    return QRectF(bounds.left() * dots_per_millimetre, bounds.top() * dots_per_millimetre,
                  bounds.width() * dots_per_millimetre, bounds.height() * dots_per_millimetre);
  };
  painter.setPen(Qt::black);
  for (const auto* lines : {&page.NameLines, &page.BodyLines}) {
    for (const PlacedLine& line : *lines) {
      painter.setFont(line.Font);
      painter.drawText(to_dots(line.Bounds), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                       line.Text);
    }
  }
}

bool CardReport::Print(QPrinter& printer) const {
  printer.setFullPage(true);
  // The print job's name; an export to PDF names its document itself.
  if (printer.docName().isEmpty()) printer.setDocName("Report");
  printer.setPageSize(
      QPageSize(QSizeF(G::kPaperWidth, G::kPaperHeight), QPageSize::Millimeter, "Custom"));
  printer.setPageMargins(
      QMarginsF(G::kMarginLeft, G::kMarginTop, G::kMarginRight, G::kMarginBottom),
      QPageLayout::Millimeter);
  const int dots_per_inch = printer.resolution();
  const std::vector<ReportPage> pages = LayOut(dots_per_inch);
  QPainter painter;
  if (!painter.begin(&printer)) return false;
  const double dots_per_millimetre = dots_per_inch / kMillimetresPerInch;
  for (size_t i = 0; i < pages.size(); ++i) {
    if (i > 0 && !printer.newPage()) return false;
    PaintPage(painter, pages[i], dots_per_millimetre);
  }
  return painter.end();
}

}  // namespace notavo
