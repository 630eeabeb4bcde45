#pragma once

#include "table/dataset.h"

namespace notavo {

// Holds a dataset in a temporary state for a scope (the framework's switch
// that notifies nobody), and points a working-row slot of the table at a row
// meanwhile; both are put back when the scope ends, also on an error.
class TemporaryState {
 public:
  TemporaryState(TDataSet& dataset, TDataSetState state, TzebRow*& working_row, TzebRow* row)
      : dataset_(dataset),
        previous_state_(dataset.SetTempState(state)),
        working_row_(working_row),
        previous_row_(working_row) {
    working_row_ = row;
  }
  ~TemporaryState() {
    working_row_ = previous_row_;
    dataset_.RestoreState(previous_state_);
  }
  TemporaryState(const TemporaryState&) = delete;
  TemporaryState& operator=(const TemporaryState&) = delete;

 private:
  TDataSet& dataset_;
  TDataSetState previous_state_;
  TzebRow*& working_row_;
  TzebRow* previous_row_;
};

}  // namespace notavo
