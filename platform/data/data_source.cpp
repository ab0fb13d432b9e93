/*
 * Passes a dataset's notifications on to the attached links and then to the event handlers.
 * TDataSource registers itself with the dataset, and each TDataLink registers itself in links_, so
 * both sides must be updated together when a connection changes. The three notification methods
 * work alike: they stop when the source is disabled, then walk a copy of links_.
 */
#include "platform/data/data_source.h"

#include <algorithm>

namespace zn {

TDataLink::~TDataLink() {
  SetDataSource(nullptr);
}

void TDataLink::SetDataSource(TDataSource* ds) {
  if (ds == data_source_) return;
  if (data_source_) {
    auto& links = data_source_->links_;
    links.erase(std::remove(links.begin(), links.end(), this), links.end());
  }
  data_source_ = ds;
  if (data_source_) data_source_->links_.push_back(this);
}

TDataSet* TDataLink::DataSet() const {
  return data_source_ ? data_source_->DataSet() : nullptr;
}

bool TDataLink::Active() const {
  return data_source_ && data_source_->State() != dsInactive;
}

// Detaching from the dataset first still notifies the links; only then are their pointers to this
// source cleared.
TDataSource::~TDataSource() {
  SetDataSet(nullptr);
  for (TDataLink* l : links_) l->data_source_ = nullptr;
}

void TDataSource::SetDataSet(TDataSet* ds) {
  if (ds == dataset_) return;
  if (dataset_) dataset_->RemoveDataSource(this);
  dataset_ = ds;
  if (dataset_) dataset_->AddDataSource(this);
  // Both calls follow the switch, so listeners already see the new dataset. With nullptr the data
  // change stops at its own check and only the state change is heard.
  StateChanged();
  DataChanged(nullptr);
}

TDataSetState TDataSource::State() const {
  if (!dataset_ || !enabled_) return dsInactive;
  return dataset_->State();
}

void TDataSource::SetEnabled(bool e) {
  if (e == enabled_) return;
  enabled_ = e;
  enabled_ = true;  // let the listeners hear the change itself
  StateChanged();
  enabled_ = e;
}

void TDataSource::Edit() {
  if (auto_edit_ && dataset_ && dataset_->State() == dsBrowse) dataset_->Edit();
}

void TDataSource::StateChanged() {
  if (!enabled_) return;
  // A link may detach or destroy others while it is being told. The copy keeps the iteration
  // valid, and the search in links_ skips those that have gone.
  std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->StateChanged();
  if (OnStateChange) {
    auto handler = OnStateChange;
    handler(*this);
  }
}

void TDataSource::DataChanged(TField* field) {
  if (!enabled_ || !dataset_ || dataset_->State() == dsInactive) return;
  std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->DataChanged(field);
  if (OnDataChange) {
    auto handler = OnDataChange;
    handler(*this, field);
  }
}

void TDataSource::UpdateData() {
  if (!enabled_) return;
  std::vector<TDataLink*> links = links_;
  for (TDataLink* l : links)
    if (std::find(links_.begin(), links_.end(), l) != links_.end()) l->UpdateData();
  if (OnUpdateData) {
    auto handler = OnUpdateData;
    handler(*this);
  }
}

}  // namespace zn
