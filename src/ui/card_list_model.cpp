#include "ui/card_list_model.h"

#include <algorithm>
#include <compare>
#include <cstdint>
#include <numeric>
#include <ranges>
#include <string>

#include "cards/card_table.h"
#include "ui/text_edge.h"

namespace notavo {
namespace {

// Names sort by character code; UTF-8 compared byte by byte, unsigned, is in
// that order.
bool NameBefore(std::string_view a, std::string_view b) {
  return a < b;
}

// Cards of one name keep the table's row order among themselves.
bool SortsBefore(std::string_view a, size_t a_position, std::string_view b, size_t b_position) {
  if (NameBefore(a, b)) return true;
  return !NameBefore(b, a) && a_position < b_position;
}

// The first sixteen bytes of a name as two numbers, zero-padded: they order
// names as the bytes do, and only names that share all sixteen need the
// names themselves.
struct NameHead {
  uint64_t first = 0;
  uint64_t second = 0;

  explicit NameHead(std::string_view name) {
    for (size_t i = 0; i < 16; ++i) {
      uint64_t& part = i < 8 ? first : second;
      part = part << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
    }
  }
  auto operator<=>(const NameHead&) const = default;
};

}  // namespace

// The names cards sort by: a card in edit shows the name it is being given,
// and sorts by it.
class CardListModel::SortKeys {
 public:
  SortKeys(TzebMemTable& cards, const TField& name_field)
      : cards_(cards),
        name_field_(name_field),
        edited_(cards.State() == TDataSetState::dsEdit ? cards.CurrentStoredRow() : nullptr),
        edited_name_(edited_ != nullptr ? name_field.AsString() : std::string()) {}

  std::string_view NameOf(TzebRow* row) const {
    return row == edited_ ? std::string_view(edited_name_) : cards_.FieldText(row, name_field_);
  }

 private:
  TzebMemTable& cards_;
  const TField& name_field_;
  TzebRow* const edited_;
  const std::string edited_name_;
};

CardListModel::CardListModel(TzebMemTable& cards, QObject* parent)
    : QAbstractTableModel(parent), cards_(cards) {}

int CardListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(Listed().size());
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
  // The rows' headers are hidden, but screen readers still meet them: each
  // is named for its card.
  if (role == Qt::AccessibleTextRole && orientation == Qt::Vertical)
    return data(index(section, 0), Qt::DisplayRole);
  return {};
}

bool CardListModel::Reload() {
  if (!cards_.Active()) {
    if (visible_.empty() && sorted_.empty()) return false;
    beginResetModel();
    name_field_ = nullptr;
    sorted_.clear();
    sorted_positions_.clear();
    visible_.clear();
    all_listed_ = true;
    listed_in_edit_ = nullptr;
    rows_version_ = content_version_ = UINT64_MAX;
    endResetModel();
    return true;
  }
  if (cards_.ContentVersion() == content_version_ && cards_.RowsVersion() == rows_version_ &&
      !EditEndedUnheard())
    return false;
  Update();
  return true;
}

void CardListModel::Resort() {
  if (cards_.Active()) Update();
}

void CardListModel::Update() {
  beginResetModel();
  name_field_ = cards_.FindField(kCardName);
  if (!PlaceChangedRows()) SortAll();
  FilterVisible();
  rows_version_ = cards_.RowsVersion();
  content_version_ = cards_.ContentVersion();
  listed_in_edit_ = EditedRow();
  endResetModel();
}

TzebRow* CardListModel::EditedRow() {
  return cards_.State() == TDataSetState::dsEdit ? cards_.CurrentStoredRow() : nullptr;
}

// A card listed while in edit may be listed under the name it was being
// given; an edit that ends without a post leaves that name behind.
bool CardListModel::EditEndedUnheard() {
  return listed_in_edit_ != nullptr && EditedRow() != listed_in_edit_;
}

void CardListModel::SortAll() {
  const auto& rows = cards_.RowsInOrder();
  sorted_.assign(rows.begin(), rows.end());
  sorted_positions_.resize(rows.size());
  std::iota(sorted_positions_.begin(), sorted_positions_.end(), size_t{0});
  if (name_field_ == nullptr) return;
  const SortKeys keys(cards_, *name_field_);
  // Sorted by heads held in the array, not by names reached through their
  // rows: a name read at every comparison costs a cache miss, which made
  // sorting 100 000 cards take half as long as loading them.
  std::vector<std::pair<NameHead, size_t>> keyed;
  keyed.reserve(rows.size());
  for (size_t position = 0; position < rows.size(); ++position)
    keyed.emplace_back(NameHead(keys.NameOf(rows[position])), position);
  std::sort(keyed.begin(), keyed.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return SortsBefore(keys.NameOf(rows[a.second]), a.second, keys.NameOf(rows[b.second]),
                       b.second);
  });
  for (size_t i = 0; i < keyed.size(); ++i) {
    sorted_positions_[i] = keyed[i].second;
    sorted_[i] = rows[keyed[i].second];
  }
}

bool CardListModel::PlaceChangedRows() {
  if (name_field_ == nullptr) return false;
  const std::optional<std::vector<TzebRowChange>> changes = cards_.RowChangesSince(rows_version_);
  if (!changes) return false;
  // The cards added or rewritten, by table position, are placed once every
  // change has moved the positions: one of them may be gone by then.
  std::vector<size_t> unplaced;
  for (const TzebRowChange& change : *changes) {
    if (change.PositionBefore >= 0) {
      const auto before = static_cast<size_t>(change.PositionBefore);
      if (std::erase(unplaced, before) == 0 && !Unlist(before)) return false;
      ShiftPositions(before + 1, -1, unplaced);
    }
    if (change.PositionAfter >= 0) {
      const auto after = static_cast<size_t>(change.PositionAfter);
      // An appended card moves no other.
      if (after < sorted_positions_.size() + unplaced.size()) ShiftPositions(after, 1, unplaced);
      unplaced.push_back(after);
    }
  }
  if (sorted_.size() + unplaced.size() != cards_.RowsInOrder().size()) return false;
  // Every card still listed is in the table now, so a row found among them
  // may be read. The card in edit sorts by the name it is being given, which
  // the list may not have heard of yet.
  if (EditEndedUnheard()) TakeOutToPlace(listed_in_edit_, unplaced);
  TakeOutToPlace(EditedRow(), unplaced);
  const SortKeys keys(cards_, *name_field_);
  for (const size_t position : unplaced) PlaceByName(position, keys);
  return true;
}

void CardListModel::TakeOutToPlace(const TzebRow* row, std::vector<size_t>& unplaced) {
  if (row == nullptr) return;
  const auto found = std::find(sorted_.begin(), sorted_.end(), row);
  if (found == sorted_.end()) return;
  const auto index = static_cast<size_t>(found - sorted_.begin());
  unplaced.push_back(sorted_positions_[index]);
  TakeOut(index);
}

bool CardListModel::Unlist(size_t position) {
  const auto found = std::find(sorted_positions_.begin(), sorted_positions_.end(), position);
  if (found == sorted_positions_.end()) return false;
  TakeOut(static_cast<size_t>(found - sorted_positions_.begin()));
  return true;
}

void CardListModel::TakeOut(size_t index) {
  sorted_.erase(sorted_.begin() + static_cast<ptrdiff_t>(index));
  sorted_positions_.erase(sorted_positions_.begin() + static_cast<ptrdiff_t>(index));
}

void CardListModel::ShiftPositions(size_t from, int shift, std::vector<size_t>& unplaced) {
  const auto shift_one = [from, shift](size_t& position) {
    if (position >= from) position = static_cast<size_t>(static_cast<ptrdiff_t>(position) + shift);
  };
  std::ranges::for_each(sorted_positions_, shift_one);
  std::ranges::for_each(unplaced, shift_one);
}

// Cards sort by name, then by table position; the list is already in that
// order, so the card goes where a binary search finds its key.
void CardListModel::PlaceByName(size_t position, const SortKeys& keys) {
  TzebRow* row = cards_.RowsInOrder()[position];
  const std::string_view name = keys.NameOf(row);
  const auto indexes = std::views::iota(size_t{0}, sorted_.size());
  const auto at = std::ranges::partition_point(indexes, [&](size_t index) {
    return SortsBefore(keys.NameOf(sorted_[index]), sorted_positions_[index], name, position);
  });
  const ptrdiff_t index = at - indexes.begin();
  sorted_.insert(sorted_.begin() + index, row);
  sorted_positions_.insert(sorted_positions_.begin() + index, position);
}

void CardListModel::FilterVisible() {
  visible_.clear();
  all_listed_ = !cards_.NeedsFiltering();
  if (all_listed_) return;
  // The table answers in its own row order, in which the rows lie in memory;
  // asked in name order, a million cards would each cost a cache miss.
  const std::vector<bool> visible_at = cards_.VisibilityInOrder();
  for (size_t i = 0; i < sorted_.size(); ++i) {
    if (visible_at[sorted_positions_[i]]) visible_.push_back(sorted_[i]);
  }
}

int CardListModel::RowOf(const TzebRow* row) const {
  const std::vector<TzebRow*>& listed = Listed();
  const auto found = std::find(listed.begin(), listed.end(), row);
  return found == listed.end() ? -1 : static_cast<int>(found - listed.begin());
}

}  // namespace notavo
