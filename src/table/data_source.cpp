/*
 * Keeps the links between datasets, data sources and views consistent in both directions. Each
 * setter takes the object out of its old owner's list, adds it to the new one and then reports the
 * change. Destroying a source detaches it from both sides, and every notice walks a copy of the
 * list because a handler may attach or detach while it is called.
 */
#include "table/data_source.h"

#include <algorithm>

#include "table/dataset.h"

namespace notavo {

TDataLink::~TDataLink() {
  SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* source) {
  // Setting the same source again returns early, so it sends no ActiveChanged notice.
  if (source_ == source) return;
  if (source_ != nullptr) std::erase(source_->links_, this);
  source_ = source;
  if (source_ != nullptr) source_->links_.push_back(this);
  // This runs after both lists are updated, so the override already sees the new source through
  // DataSet() and Active(); it is also called with a null source.
  ActiveChanged();
}

TDataSet* TDataLink::DataSet() const {
  return source_ != nullptr ? source_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
  TDataSet* dataset = DataSet();
  return dataset != nullptr && dataset->Active();
}

TDataSource::TDataSource(TDataSet* dataset) {
  SetDataSet(dataset);
}

TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  // Each SetDataSource(nullptr) erases the link from links_ and calls its ActiveChanged, so the
  // loop walks a copy of the list.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->SetDataSource(nullptr);
}

void TDataSource::SetDataSet(TDataSet* dataset) {
  if (dataset_ == dataset) return;
  if (dataset_ != nullptr) std::erase(dataset_->data_sources_, this);
  dataset_ = dataset;
  if (dataset_ != nullptr) dataset_->data_sources_.push_back(this);
  // This also runs from the destructor with a null dataset, so the links hear of it before they
  // are detached.
  NotifyActiveChanged();
}

void TDataSource::NotifyActiveChanged() {
  for (TDataLink* link : std::vector<TDataLink*>(links_)) link->ActiveChanged();
}

void TDataSource::NotifyDataEvent(TDataEvent event, TField* field, int distance) {
  // A link may detach itself while it is told, so walk a copy.
  for (TDataLink* link : std::vector<TDataLink*>(links_)) {
    switch (event) {
      case TDataEvent::deFieldChange:
        link->RecordChanged(field);
        break;
      case TDataEvent::deRecordChange:
        link->RecordChanged(nullptr);
        break;
      case TDataEvent::deDataSetChange:
        link->DataSetChanged();
        break;
      case TDataEvent::deDataSetScroll:
        link->DataSetScrolled(distance);
        break;
      case TDataEvent::deLayoutChange:
        link->LayoutChanged();
        break;
      case TDataEvent::deUpdateRecord:
        link->UpdateData();
        break;
      case TDataEvent::deUpdateState:
        link->EditingChanged();
        break;
      case TDataEvent::deCheckBrowseMode:
        link->CheckBrowseMode();
        break;
    }
  }
}

}  // namespace notavo
