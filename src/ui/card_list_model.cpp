#include "ui/card_list_model.h"

#include <algorithm>
#include <numeric>

#include "cards/card_table.h"
#include "ui/text_edge.h"

namespace notavo {
namespace {

// Names sort by character code; UTF-8 compared byte by byte, unsigned, is in
// that order.
bool NameBefore(std::string_view a, std::string_view b) {
  return a < b;
}

}  // namespace

CardListModel::CardListModel(TzebMemTable& cards, QObject* parent)
    : QAbstractTableModel(parent), cards_(cards) {}

int CardListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(visible_.size());
}

int CardListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : 1;
}

QVariant CardListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !index.isValid() || name_field_ == nullptr) return {};
  TzebRow* row = RowAt(index.row());
  // The list asks while it paints: an error must not unwind through Qt's
  // painting, and the next reload shows the list as it is.
  try {
    // A card being renamed shows its new name before the edit is posted.
    if (cards_.State() == TDataSetState::dsEdit && row == cards_.CurrentStoredRow()) {
      return ToQString(name_field_->AsString());
    }
    return ToQString(cards_.FieldText(row, *name_field_));
  } catch (const std::exception&) {
    return {};
  }
}

QVariant CardListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role == Qt::DisplayRole && orientation == Qt::Horizontal && section == 0)
    return tr("Card Name");
  return {};
}

bool CardListModel::Reload() {
  if (!cards_.Active()) {
    if (visible_.empty() && sorted_.empty()) return false;
    beginResetModel();
    name_field_ = nullptr;
    sorted_.clear();
    visible_.clear();
    rows_version_ = content_version_ = UINT64_MAX;
    endResetModel();
    return true;
  }
  if (cards_.ContentVersion() == content_version_ && cards_.RowsVersion() == rows_version_)
    return false;
  beginResetModel();
  name_field_ = cards_.FindField(kCardName);
  if (cards_.RowsVersion() != rows_version_) SortAll();
  FilterVisible();
  rows_version_ = cards_.RowsVersion();
  content_version_ = cards_.ContentVersion();
  endResetModel();
  return true;
}

void CardListModel::SortAll() {
  const auto& rows = cards_.RowsInOrder();
  sorted_.assign(rows.begin(), rows.end());
  sorted_positions_.resize(rows.size());
  std::iota(sorted_positions_.begin(), sorted_positions_.end(), size_t{0});
  if (name_field_ == nullptr) return;
  // A card in edit shows the name it is being given, and sorts by it.
  TzebRow* edited = cards_.State() == TDataSetState::dsEdit ? cards_.CurrentStoredRow() : nullptr;
  const std::string edited_name = edited != nullptr ? name_field_->AsString() : std::string();
  std::vector<std::pair<std::string_view, size_t>> keyed;
  keyed.reserve(rows.size());
  for (size_t position = 0; position < rows.size(); ++position) {
    TzebRow* row = rows[position];
    keyed.emplace_back(
        row == edited ? std::string_view(edited_name) : cards_.FieldText(row, *name_field_),
        position);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
  for (size_t i = 0; i < keyed.size(); ++i) {
    sorted_positions_[i] = keyed[i].second;
    sorted_[i] = rows[keyed[i].second];
  }
}

void CardListModel::FilterVisible() {
  if (!cards_.NeedsFiltering()) {
    visible_ = sorted_;
    return;
  }
  // The table answers in its own row order, in which the rows lie in memory;
  // asked in name order, a million cards would each cost a cache miss.
  const std::vector<bool> visible_at = cards_.VisibilityInOrder();
  visible_.clear();
  for (size_t i = 0; i < sorted_.size(); ++i) {
    if (visible_at[sorted_positions_[i]]) visible_.push_back(sorted_[i]);
  }
}

void CardListModel::Resort() {
  if (!cards_.Active()) return;
  beginResetModel();
  name_field_ = cards_.FindField(kCardName);
  SortAll();
  FilterVisible();
  rows_version_ = cards_.RowsVersion();
  content_version_ = cards_.ContentVersion();
  endResetModel();
}

int CardListModel::RowOf(const TzebRow* row) const {
  const auto found = std::find(visible_.begin(), visible_.end(), row);
  return found == visible_.end() ? -1 : static_cast<int>(found - visible_.begin());
}

}  // namespace notavo
