#pragma once

#include "table/dataset.h"

namespace notavo {

// Holds a dataset in a temporary state for a scope (the framework's switch
// that notifies nobody); the previous state comes back when the scope ends,
// also on an error.
class TemporaryState {
 public:
  TemporaryState(TDataSet& dataset, TDataSetState state)
      : dataset_(dataset), previous_state_(dataset.SetTempState(state)) {}
  ~TemporaryState() { dataset_.RestoreState(previous_state_); }
  TemporaryState(const TemporaryState&) = delete;
  TemporaryState& operator=(const TemporaryState&) = delete;

 private:
  TDataSet& dataset_;
  TDataSetState previous_state_;
};

// Points one of the table's working-row slots (the set-key row, the
// calculated-fields row) at a row for a scope, and back when it ends. The
// slot must outlive the scope.
class TemporaryWorkingRow {
 public:
  TemporaryWorkingRow(TzebRow*& slot, TzebRow* row) : slot_(slot), previous_row_(slot) {
    slot_ = row;
  }
  ~TemporaryWorkingRow() { slot_ = previous_row_; }
  TemporaryWorkingRow(const TemporaryWorkingRow&) = delete;
  TemporaryWorkingRow& operator=(const TemporaryWorkingRow&) = delete;

 private:
  TzebRow*& slot_;
  TzebRow* previous_row_;
};

}  // namespace notavo
