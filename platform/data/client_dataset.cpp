/*
 * Holds a dataset's rows with a log of their changes and sends that log to the application server
 * as one delta. A changed row carries a Status and, in Original, its values before the change;
 * ApplyUpdates builds the delta from these, calls the server, then either merges the log or lets a
 * handler settle the failed rows. Row ids are indexes into Rows(), so a row dropped by an apply,
 * merge or revert is marked Dead and stays in place. SClientDataSet applies by itself after a post
 * or delete and puts a failed record back in edit.
 */
#include "platform/data/client_dataset.h"

#include <exception>

#include "platform/data/connection.h"
#include "rtl/sys_utils.h"

namespace zn {
namespace {

TUpdateKind KindOf(TUpdateStatus s) {
  switch (s) {
    case usInserted:
      return TUpdateKind::ukInsert;
    case usDeleted:
      return TUpdateKind::ukDelete;
    default:
      return TUpdateKind::ukModify;
  }
}

}  // namespace

TClientDataSet::TClientDataSet() = default;

TClientDataSet::~TClientDataSet() {
  if (remote_server_) remote_server_->RemoveClient(this);
}

void TClientDataSet::SetRemoteServer(SDCOMConnection* connection) {
  if (connection == remote_server_) return;
  if (remote_server_) remote_server_->RemoveClient(this);
  remote_server_ = connection;
  if (remote_server_) remote_server_->AddClient(this);
}

void TClientDataSet::SetCommandText(std::string text) {
  // The parameters are read from the text before the move empties it; if that raises, the previous
  // command text stays.
  params_.UpdateFromSQL(text);
  command_text_ = std::move(text);
}

IAppServer& TClientDataSet::Server() {
  if (!remote_server_) throw EDatabaseError("Missing data provider or data packet");
  if (provider_name_.empty()) throw EDatabaseError("Missing data provider or data packet");
  return remote_server_->Server();
}

TDataPacket TClientDataSet::FetchPacket() {
  // During CreateDataSet the packet is made here, with the data fields as columns and no rows, so
  // no server or provider is needed.
  if (creating_) {
    TDataPacket p;
    for (TField* f : Fields())
      if (f->FieldKind() == fkData)
        p.Fields.push_back(
            TFieldDescriptor{f->FieldName(), f->DataType(), f->Size(), f->Required()});
    return p;
  }
  return Server().AS_GetRecords(provider_name_, command_text_, params_.ToValues());
}

void TClientDataSet::CreateDataSet() {
  CheckInactive();
  bool any = false;
  for (TField* f : Fields())
    if (f->FieldKind() == fkData) any = true;
  if (!any) throw EDatabaseError("No fields defined: the dataset cannot be created");
  creating_ = true;
  try {
    Open();
  } catch (...) {
    // The flag must fall on failure too, or the next fetch would return an empty packet instead of
    // asking the server.
    creating_ = false;
    throw;
  }
  creating_ = false;
}

void TClientDataSet::EmptyDataSet() {
  CheckActive();
  Cancel();
  ClearRows();
}

void TClientDataSet::Refresh() {
  CheckActive();
  CheckBrowseMode();
  Fire(BeforeRefresh);
  // Tested after BeforeRefresh, so its handler may still apply or cancel the pending changes that
  // a reload would lose.
  if (ChangeCount() > 0)
    throw EDatabaseError("Hay cambios sin aplicar: aplíquelos antes de refrescar los datos");
  ReloadPacket(FetchPacket());
  Fire(AfterRefresh);
}

int TClientDataSet::ChangeCount() const {
  if (!Active()) return 0;
  int n = 0;
  for (const TRecordData& r : const_cast<TClientDataSet*>(this)->Rows())
    if (!r.Dead && r.Status != usUnmodified) ++n;
  return n;
}

// Both output vectors must come in empty. `columns` runs parallel to delta.Fields and `rowIds` to
// delta.Rows, which lets the server's answers be traced back: if only rows 1 and 3 changed, rowIds
// is {1, 3} and an error with RowIndex 1 concerns row 3.
TDelta TClientDataSet::BuildDelta(std::vector<int64_t>& rowIds, std::vector<int>& columns) const {
  TDelta delta;
  delta.TableName = DeltaTableName();
  for (TField* f : Fields()) {
    if (f->FieldKind() != fkData) continue;
    TProviderFlags pf = f->ProviderFlags();
    delta.Fields.push_back(TDeltaField{f->FieldName(), f->DataType(), pf.Contains(pfInWhere),
                                       pf.Contains(pfInUpdate), pf.Contains(pfInKey)});
    columns.push_back(f->column_);
  }
  const auto& rows = const_cast<TClientDataSet*>(this)->Rows();
  for (size_t id = 0; id < rows.size(); ++id) {
    const TRecordData& r = rows[id];
    if (r.Dead || r.Status == usUnmodified) continue;
    TDeltaRow dr;
    dr.Kind = KindOf(r.Status);
    // A row deleted without being edited first has no Original; its Values are then still the ones
    // read.
    const std::vector<Variant>& old = r.Original.empty() ? r.Values : r.Original;
    for (int col : columns) {
      const size_t c = size_t(col);
      switch (r.Status) {
        case usInserted:
          dr.NewValues.push_back(r.Values[c]);
          break;
        case usModified:
          dr.OldValues.push_back(old[c]);
          // An empty Variant tells the server the column is unchanged: old (7, "a") and current
          // (7, "b") give new values (Unassigned, "b").
          dr.NewValues.push_back(r.Values[c] != old[c] ? r.Values[c] : Variant());
          break;
        default:
          dr.OldValues.push_back(old[c]);
          break;
      }
    }
    delta.Rows.push_back(std::move(dr));
    rowIds.push_back(int64_t(id));
  }
  return delta;
}

void TClientDataSet::CopyAssigned(const TApplyResult& result, const std::vector<int64_t>& rowIds) {
  auto& rows = Rows();
  for (size_t i = 0; i < result.Assigned.size() && i < rowIds.size(); ++i) {
    TRecordData& r = rows[size_t(rowIds[i])];
    for (const auto& [name, value] : result.Assigned[i]) {
      const int col = ColumnOf(name);
      // A name the server assigned that is no column of this dataset is skipped.
      if (col < 0) continue;
      TField* f = FieldOfColumn(col);
      r.Values[size_t(col)] = f ? f->ValueOf(value) : value;
    }
  }
}

// Accepts the logged changes as the new saved state. Deleted rows turn Dead rather than being
// erased, which would shift the ids of the rows after them.
void TClientDataSet::MergeRows() {
  for (TRecordData& r : Rows()) {
    if (r.Dead) continue;
    if (r.Status == usDeleted) {
      r.Dead = true;
      r.Values.clear();
    }
    r.Original.clear();
    r.Original.shrink_to_fit();
    r.Status = usUnmodified;
  }
}

void TClientDataSet::RevertRow(TRecordData& r) {
  switch (r.Status) {
    case usInserted:
      r.Dead = true;
      break;
    case usModified:
      r.Values = std::move(r.Original);
      break;
    default:
      break;
  }
  r.Original.clear();
  r.Status = usUnmodified;
}

// Returns how many errors the server reported, including rows a handler then settled; the argument
// is ignored. On a server exception, the base setting lets it pass with the log untouched, while
// raise_unreconciled_ turns it into one error per delta row.
int TClientDataSet::ApplyUpdates(int /*MaxErrors*/) {
  CheckActive();
  CheckBrowseMode();
  if (ChangeCount() == 0) return 0;
  if (BeforeApplyUpdates) {
    // The handler runs from a copy, so it may replace or clear the event while it is running.
    TRemoteEvent h = BeforeApplyUpdates;
    h(*this);
  }
  std::vector<int64_t> ids;
  std::vector<int> columns;
  TDelta delta = BuildDelta(ids, columns);
  // The BeforeApplyUpdates handler may have undone the changes counted above.
  if (delta.Rows.empty()) return 0;
  TApplyResult result;
  if (!raise_unreconciled_) {
    result = Server().AS_ApplyUpdates(provider_name_, delta);
  } else {
    try {
      result = Server().AS_ApplyUpdates(provider_name_, delta);
    } catch (const EDatabaseError& e) {
      // Nothing was written: every row failed with the server's message.
      result = TApplyResult();
      for (size_t r = 0; r < delta.Rows.size(); ++r) {
        TReconcileError err;
        err.RowIndex = r;
        err.Message = e.Message();
        result.Errors.push_back(std::move(err));
      }
    }
  }
  if (result.Errors.empty()) {
    // Must precede MergeRows, which empties the Values of deleted rows and would leave nothing to
    // write into.
    CopyAssigned(result, ids);
    MergeRows();
    Resync(CurrentRowId());
    if (AfterApplyUpdates) {
      TRemoteEvent h = AfterApplyUpdates;
      h(*this);
    }
    return 0;
  }

  const int failures = int(result.Errors.size());
  // The first error a handler raised (or, unhandled, the server's first message) reaches the
  // caller once every failed row was dealt with and AfterApplyUpdates ran.
  std::exception_ptr raised;
  if (raise_unreconciled_ && !OnReconcileError)
    raised = std::make_exception_ptr(EDatabaseError(result.Errors.front().Message));
  for (const TReconcileError& err : result.Errors) {
    if (err.RowIndex >= ids.size()) continue;
    const int64_t id = ids[err.RowIndex];
    // A handler called for an earlier error may have dropped this row.
    if (Rows()[size_t(id)].Dead) continue;
    const TUpdateKind kind = KindOf(Rows()[size_t(id)].Status);
    EReconcileError e(err.Message, err.CurrentValues);
    TReconcileAction action = raSkip;
    MoveCursorTo(id);
    if (OnReconcileError) {
      TReconcileErrorEvent handler = OnReconcileError;
      try {
        handler(*this, e, kind, action);  // the action set before raising still counts
      } catch (...) {
        if (!raised) raised = std::current_exception();
      }
    }
    // Leaves the remaining errors unsettled and their rows in the log; the resync,
    // AfterApplyUpdates and the rethrow below still happen.
    if (action == raAbort) break;
    // Looked up again after the handler, which may have changed the row collection and made an
    // earlier reference invalid.
    TRecordData& r = Rows()[size_t(id)];
    if (r.Dead) continue;
    // Current values come in the delta's field order, so they are used only when there is one per
    // entry of `columns`.
    const bool haveCurrent = err.CurrentValues.size() == columns.size();
    switch (action) {
      case raMerge:
        if (haveCurrent && r.Status != usInserted) {
          // The database's values become the old values while the person's stay, so the next apply
          // can find the row. With 1 read, 2 written and 5 now stored, the next delta sends old 5,
          // new 2. An inserted row has no old values to replace.
          if (r.Original.empty()) r.Original = r.Values;
          for (size_t i = 0; i < columns.size(); ++i)
            r.Original[size_t(columns[i])] = err.CurrentValues[i];
        }
        break;
      case raCancel:
        RevertRow(r);
        break;
      case raRefresh:
        if (err.CurrentValues.empty()) {
          r.Dead = true;
        } else if (haveCurrent) {
          for (size_t i = 0; i < columns.size(); ++i)
            r.Values[size_t(columns[i])] = err.CurrentValues[i];
          r.Original.clear();
          r.Status = usUnmodified;
          r.Fetched = false;  // its other columns are as read before
        }
        break;
      default:
        break;
    }
  }
  // A handler may have reopened the record for editing; a resync then would disturb that edit.
  if (!EditBufferActive()) Resync(CurrentRowId());
  if (AfterApplyUpdates) {
    TRemoteEvent h = AfterApplyUpdates;
    h(*this);
  }
  if (raised) std::rethrow_exception(raised);
  return failures;
}

void TClientDataSet::CancelUpdates() {
  CheckActive();
  // An open edit is dropped first, so that only logged changes remain to be reverted.
  Cancel();
  for (TRecordData& r : Rows())
    if (!r.Dead && r.Status != usUnmodified) RevertRow(r);
  Resync(CurrentRowId());
}

// Nothing is sent to the server: the changes simply stop counting as pending, and a later apply
// will not include them.
void TClientDataSet::MergeChangeLog() {
  CheckActive();
  MergeRows();
}

Variant TClientDataSet::DataRequest(const Variant& data) {
  return Server().AS_DataRequest(provider_name_, data);
}

// ---- SClientDataSet ------------------------------------------------------------------------

SClientDataSet::SClientDataSet() {
  raise_unreconciled_ = true;
  sql_.OnChange = [this] { SQLChanged(); };
}

SClientDataSet::~SClientDataSet() {
  // The callback captures `this`, so it is detached before the members are destroyed.
  sql_.OnChange = nullptr;
}

void SClientDataSet::SQLChanged() {
  // SetCommandText fills the list itself and raises this notification; syncing_ stops the two from
  // calling each other in turn.
  if (syncing_) return;
  syncing_ = true;
  try {
    TClientDataSet::SetCommandText(sql_.Text());
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

void SClientDataSet::SetCommandText(std::string text) {
  if (syncing_) {
    TClientDataSet::SetCommandText(std::move(text));
    return;
  }
  syncing_ = true;
  try {
    sql_.SetText(text);
    // Passes the text as given, not as the list would join its lines again.
    TClientDataSet::SetCommandText(std::move(text));
  } catch (...) {
    syncing_ = false;
    throw;
  }
  syncing_ = false;
}

void SClientDataSet::ApplyOwnChanges() {
  if (ProviderName().empty() || !RemoteServer()) return;
  if (ChangeCount() == 0) return;
  // Noted before the apply, because afterwards the statuses no longer tell which rows took part.
  std::vector<int64_t> logged;
  for (size_t i = 0; i < Rows().size(); ++i)
    if (!Rows()[i].Dead && Rows()[i].Status != usUnmodified) logged.push_back(int64_t(i));
  unsaved_.clear();
  int failures = 0;
  try {
    failures = ApplyUpdates(0);
  } catch (...) {
    KeepUnsaved(logged);
    throw;
  }
  // Reached with failures when a reconcile handler dealt with the errors without raising.
  if (failures > 0) KeepUnsaved(logged);
}

// Decides what happens to logged rows that are still pending. Failed deletes are reverted, and so
// is every row but the edited one if an edit is open. Otherwise the rest stay pending and the last
// is reopened: for inserted row 2 and modified row 5, unsaved_ becomes {2, 5} and 5 goes into
// edit; had 5 been in edit already, 2 would be reverted.
void SClientDataSet::KeepUnsaved(const std::vector<int64_t>& logged) {
  // A handler may have put the failed record back in edit already (the module does).
  const int64_t editing = EditBufferActive() ? CurrentRowId() : -1;
  int64_t reopen = -1;
  for (int64_t id : logged) {
    TRecordData& r = Rows()[size_t(id)];
    if (r.Dead || r.Status == usUnmodified) continue;  // cancelled or refreshed by the handler
    if (r.Status == usDeleted || (editing >= 0 && id != editing)) {
      RevertRow(r);
    } else {
      unsaved_.push_back(id);
      if (id != editing) reopen = id;
    }
  }
  if (editing >= 0) return;
  Resync(CurrentRowId());
  if (reopen < 0) return;
  // The record shows it is not saved: back in edit, holding what the person wrote.
  try {
    if (!MoveCursorTo(reopen)) throw EDatabaseError("the record is not visible");
    Edit();
  } catch (...) {
    // Without an open edit there is no cancel to discard these changes later, so they are reverted
    // now. The error stops here, as the caller already handles the failed apply.
    for (int64_t id : unsaved_) RevertRow(Rows()[size_t(id)]);
    unsaved_.clear();
    Resync(CurrentRowId());
  }
}

void SClientDataSet::EditCancelled() {
  // Empty means an ordinary cancel, with no failed change behind it.
  if (unsaved_.empty()) return;
  // The person gave up the failed change: it leaves the log and the record shows what is saved.
  for (int64_t id : unsaved_) {
    TRecordData& r = Rows()[size_t(id)];
    if (!r.Dead && r.Status != usUnmodified) RevertRow(r);
  }
  unsaved_.clear();
  Resync(CurrentRowId());
}

void SClientDataSet::AfterPostApply() {
  ApplyOwnChanges();
}
void SClientDataSet::AfterDeleteApply() {
  ApplyOwnChanges();
}

}  // namespace zn
