/*
 * Paints list names with each search hit in bold. Names without hits get the default painting.
 * Otherwise the style draws the row's background and focus with the text removed. A QTextLayout
 * with bold format ranges then draws the name inside the style's text rectangle, clipped to it.
 */
#include "ui/hit_name_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QTextLayout>

#include "ui/search_hits.h"

namespace notavo {

void HitNameDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                            const QModelIndex& index) const {
  const QString name = index.data(Qt::DisplayRole).toString();
  const std::vector<SearchHit> hits = FindSearchHits(name, highlighted_search_.get());
  if (hits.empty()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  // The style draws the row (selection, focus) without its text; the text
  // follows with its hits in bold.
  QStyleOptionViewItem item = option;
  // initStyleOption fills in text, font and decoration from the model before the text is cleared.
  initStyleOption(&item, index);
  item.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &item, painter, widget);

  QList<QTextLayout::FormatRange> bold;
  for (const SearchHit& hit : hits) {
    QTextLayout::FormatRange range;
    // Hit positions index the displayed name: start 2 and length 3 make characters 2 to 4 bold.
    range.start = static_cast<int>(hit.start);
    range.length = static_cast<int>(hit.length);
    range.format.setFontWeight(QFont::Bold);
    bold.push_back(range);
  }
  const QRect area = style->subElementRect(QStyle::SE_ItemViewItemText, &item, widget);
  QTextLayout layout(name, item.font);
  layout.setFormats(bold);
  layout.beginLayout();
  QTextLine line = layout.createLine();
  // A single line only: a name wider than the area is cut off by the clip, not wrapped.
  line.setLineWidth(area.width());
  layout.endLayout();
  painter->save();
  painter->setClipRect(area);
  const bool selected = (option.state & QStyle::State_Selected) != 0;
  // The pen follows the selection state so the name stays readable on a highlighted row.
  painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
  // Centred vertically: in an area 20 pixels high with a 14-pixel line, the text starts 3 pixels
  // below the top.
  const qreal top = area.top() + (area.height() - line.height()) / 2;
  layout.draw(painter, QPointF(area.left() + 2, top));
  painter->restore();
}

}  // namespace notavo
