#pragma once

#include <QStyledItemDelegate>
#include <memory>

namespace notavo {

class SearchPattern;

// Draws the card list's names with the part that matches the search in bold.
class HitNameDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The search whose hits are bold; none shows names plainly.
  void SetHighlightedSearch(std::shared_ptr<const SearchPattern> search) {
    highlighted_search_ = std::move(search);
  }

  void paint(QPainter* painter, const QStyleOptionViewItem& option,
             const QModelIndex& index) const override;

 private:
  std::shared_ptr<const SearchPattern> highlighted_search_;
};

}  // namespace notavo
