// TDataSource: the link between a dataset and the controls that show it.
//
// The dataset tells each of its data sources, synchronously:
//   - OnStateChange after every state change (open, close, edit, insert, post, cancel ...);
//   - OnDataChange(field) after a field write, OnDataChange(nullptr) when the current record
//     changes (scroll, open, post, cancel, refresh, apply);
//   - OnUpdateData before a post, so controls can write what the user typed.
// A disabled data source (Enabled false) hears nothing; while the dataset's controls are
// disabled no data source hears anything until EnableControls.
// Controls hang on a data source through TDataLink (several per data source); the links are
// told first, then the data source's own events.
#pragma once

#include <functional>
#include <vector>

#include "platform/data/dataset.h"

namespace zn {

class TDataSource;

// Base of data-aware controls. A link is not owned by its data source; both detach themselves
// on destruction.
class TDataLink {
 public:
  TDataLink() = default;
  TDataLink(const TDataLink&) = delete;
  TDataLink& operator=(const TDataLink&) = delete;
  virtual ~TDataLink();

  TDataSource* DataSource() const { return data_source_; }
  void SetDataSource(TDataSource* ds);
  // The data source's dataset, nullptr when none.
  TDataSet* DataSet() const;
  bool Active() const;

 protected:
  friend class TDataSource;
  virtual void StateChanged() {}
  virtual void DataChanged(TField* /*field*/) {}
  virtual void UpdateData() {}

 private:
  TDataSource* data_source_ = nullptr;
};

class TDataSource {
 public:
  TDataSource() = default;
  TDataSource(const TDataSource&) = delete;
  TDataSource& operator=(const TDataSource&) = delete;
  ~TDataSource();

  // Not owned. Changing it tells the listeners (state and data change).
  TDataSet* DataSet() const { return dataset_; }
  void SetDataSet(TDataSet* ds);
  // The dataset's state; dsInactive without a dataset or when disabled.
  TDataSetState State() const;
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool e);
  // When true (default), Edit() puts a browsing dataset in edit state.
  bool AutoEdit() const { return auto_edit_; }
  void SetAutoEdit(bool a) { auto_edit_ = a; }
  void Edit();

  std::function<void(TDataSource& Sender)> OnStateChange;
  std::function<void(TDataSource& Sender, TField* Field)> OnDataChange;
  std::function<void(TDataSource& Sender)> OnUpdateData;

 private:
  friend class TDataSet;
  friend class TDataLink;
  void StateChanged();
  void DataChanged(TField* field);
  void UpdateData();
  void DataSetGone() { dataset_ = nullptr; }

  TDataSet* dataset_ = nullptr;
  bool enabled_ = true;
  bool auto_edit_ = true;
  std::vector<TDataLink*> links_;
};

}  // namespace zn
