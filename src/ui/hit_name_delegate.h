#pragma once

#include <QStyledItemDelegate>

namespace notavo {

// Draws the card list's names with the part that matches the search in bold.
class HitNameDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The search text whose hits are bold; empty shows names plainly.
  void SetHighlightedText(const QString& text) { highlighted_text_ = text; }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  QString highlighted_text_;
};

}  // namespace notavo
