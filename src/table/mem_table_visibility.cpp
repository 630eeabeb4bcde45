// Which rows the table shows: the visible statuses, the OnFilterRecord
// handler and the query layer's filter expression, and finding under them.
#include "table/mem_table.h"

namespace notavo {

// Takes the storage lock and bumps visibility_version_ on every call, even when the flag comes out
// unchanged. Filtering is needed for any status list, for deleted versions when no status list is
// set, or when filtering is on with an expression or an OnFilterRecord handler.
void TzebCustomMemTable::UpdateNeedsFiltering() {
  StorageLock lock(*common_);
  ++visibility_version_;
  needs_filtering_ = VisibleStatuses != 0 ||
                     (common_->DeletedVersions > 0 && !(VisibleStatuses & StatusBit(rsDeleted))) ||
                     (filtered_ && (HasFilterExpression() || on_filter_record_));
}

// With forced set, the handler and expression run even when filtering is off. The status test
// comes first and needs no state switch. The handler and expression then see the row through
// record_under_test_ in dsFilter state, and both are put back, also when they throw, so a nested
// call keeps the outer row.
bool TzebCustomMemTable::AcceptRecord(TzebRow* row, bool forced) {
  if (!forced && !needs_filtering_) return true;
  if (VisibleStatuses != 0 &&
      !(VisibleStatuses & StatusBit(static_cast<TzebRowStatus>(row->RowStatus)))) {
    return false;
  }
  const TDataSetState previous_state = SetTempState(TDataSetState::dsFilter);
  TzebRow* previous_row = record_under_test_;
  record_under_test_ = row;
  bool accept = true;
  try {
    if (forced || filtered_) {
      if (on_filter_record_) on_filter_record_(*this, accept);
      if (accept && HasFilterExpression()) accept = FilterExpressionAccepts(row);
    }
  } catch (...) {
    record_under_test_ = previous_row;
    RestoreState(previous_state);
    throw;
  }
  record_under_test_ = previous_row;
  RestoreState(previous_state);
  return accept;
}

std::vector<bool> TzebCustomMemTable::VisibilityInOrder() {
  const std::vector<TzebRow*>& rows = RowsInOrder();
  std::vector<bool> visible(rows.size(), true);
  if (!needs_filtering_) return visible;
  // The batch expression pass applies only with no status list and no handler; when it declines,
  // the loop below decides row by row.
  const bool expression_alone = VisibleStatuses == 0 && !on_filter_record_ && filtered_;
  if (expression_alone && HasFilterExpression() && FilterExpressionVerdictsInOrder(visible))
    return visible;
  for (size_t position = 0; position < rows.size(); ++position) {
    PrefetchRowAhead(rows, position);
    visible[position] = AcceptRecord(rows[position], false);
  }
  return visible;
}

void TzebCustomMemTable::SetOnFilterRecord(FilterRecordEvent handler) {
  on_filter_record_ = std::move(handler);
  UpdateNeedsFiltering();
}

void TzebCustomMemTable::SetFiltered(bool value) {
  if (value == filtered_) return;
  filtered_ = value;
  if (!Active()) return;
  if (value) PrepareFilterExpression();
  UpdateNeedsFiltering();
  RefreshAfterFilterChange();
}

void TzebCustomMemTable::RefreshAfterFilterChange() {
  CheckBrowseMode();
  First();
}

bool TzebCustomMemTable::FindRecord(bool restart, bool forward) {
  CheckBrowseMode();
  DoBeforeScroll();
  UpdateCursorPos();
  CursorPosChanged();
  bool found;
  if (forward) {
    if (restart) SetCursorBeforeFirst();
    found = MoveNext(true);
  } else {
    if (restart) SetCursorAfterLast();
    found = MovePrior(true);
  }
  // found_ keeps the outcome even when nothing was found; the resync and the after-scroll event
  // follow only a find.
  found_ = found;
  if (found) {
    Resync(ResyncMode::kExactCentered);
    DoAfterScroll();
  }
  return found;
}

}  // namespace notavo
