#pragma once

#include <vector>

#include "table/dataset_types.h"

namespace notavo {

class TDataSet;
class TDataSource;
class TField;

// A view bound to a dataset through a data source; it is told of changes.
// Override what the view cares about. A link detaches itself when destroyed.
class TDataLink {
 public:
  TDataLink() = default;
  virtual ~TDataLink();
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;

  void SetDataSource(TDataSource* source);
  TDataSource* DataSource() const { return source_; }
  TDataSet* DataSet() const;
  bool Active() const;

 protected:
  friend class TDataSource;
  virtual void ActiveChanged() {}
  virtual void RecordChanged(TField* /*field*/) {}  // field is null for the whole record
  virtual void DataSetChanged() {}
  virtual void DataSetScrolled(int /*distance*/) {}
  virtual void LayoutChanged() {}
  virtual void EditingChanged() {}
  virtual void UpdateData() {}  // write a pending edit into the current record
  virtual void CheckBrowseMode() {}

 private:
  TDataSource* source_ = nullptr;
};

// Connects one dataset to any number of bound views.
class TDataSource {
 public:
  explicit TDataSource(TDataSet* dataset = nullptr);
  ~TDataSource();
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;

  void SetDataSet(TDataSet* dataset);
  TDataSet* DataSet() const { return dataset_; }

  // Called by the dataset: passes an event to every link.
  void NotifyDataEvent(TDataEvent event, TField* field, int distance);
  void NotifyActiveChanged();

 private:
  friend class TDataLink;
  friend class TDataSet;
  TDataSet* dataset_ = nullptr;
  std::vector<TDataLink*> links_;
};

}  // namespace notavo
