// Client datasets: rows fetched from a provider of the application server, changed locally,
// and sent back as a delta.
//
// TClientDataSet fetches on Open with AS_GetRecords(ProviderName, CommandText, Params) through
// RemoteServer (a closed connection is opened first). Posted changes stay in the change log
// until ApplyUpdates. Without a provider, CreateDataSet opens an empty dataset shaped by the
// persistent fields.
//
// ApplyUpdates(MaxErrors), in this order: pending edits are posted; nothing more when the log is
// empty (returns 0, no events). BeforeApplyUpdates; the delta (the changed rows, the data fields
// with their provider flags) goes to AS_ApplyUpdates. The server applies it in one transaction:
//   - No errors: values the server assigned to a row (a new row's sequence, say) are copied into
//     it, the log is merged (every row becomes unmodified), the data sources are told.
//   - Errors: nothing was written and every row stays in the log. For each failed row, in order,
//     the cursor is put on that row and OnReconcileError runs with an EReconcileError carrying
//     the server's message and its current values for the row; its Action (default raSkip):
//       raSkip, raCorrect  the row stays in the log as it is (a handler may edit it)
//       raMerge            stays in the log; its old values become the server's current ones,
//                          so the next apply finds the row again
//       raCancel           the row's changes are undone (an inserted row disappears)
//       raRefresh          the row takes the server's current values and leaves the log (a row
//                          the server no longer has disappears)
//       raAbort            the remaining errors are not handled
//     A handler may raise (the module's does, after setting its action): the action it set
//     still counts, the remaining rows are still handled, and the first such error is raised
//     to the caller of ApplyUpdates (of Post, for SClientDataSet) after AfterApplyUpdates.
// AfterApplyUpdates runs last. The result is the number of failed rows. A failure of the call
// itself (EDatabaseError from the server) propagates at once and leaves the log as it was.
// MaxErrors is accepted for the desktop signature; the server writes all rows or none.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/dataset.h"
#include "platform/data/params.h"
#include "rtl/string_list.h"

namespace zn {

class SDCOMConnection;
class TClientDataSet;

enum TReconcileAction { raSkip, raAbort, raMerge, raCorrect, raCancel, raRefresh };

// A row the server refused. Message() is the server's text.
class EReconcileError : public EDatabaseError {
 public:
  EReconcileError(std::string message, std::vector<Variant> currentValues)
      : EDatabaseError(std::move(message)), current_values_(std::move(currentValues)) {}
  // What the database holds now for the row, in the order of the delta's fields (the dataset's
  // data fields); empty when the row is gone.
  const std::vector<Variant>& CurrentValues() const { return current_values_; }

 private:
  std::vector<Variant> current_values_;
};

using TReconcileErrorEvent = std::function<void(TClientDataSet& DataSet, EReconcileError& E,
                                                TUpdateKind UpdateKind, TReconcileAction& Action)>;
using TRemoteEvent = std::function<void(TClientDataSet& DataSet)>;

class TClientDataSet : public TDataSet {
 public:
  TClientDataSet();
  ~TClientDataSet() override;

  const std::string& ProviderName() const { return provider_name_; }
  void SetProviderName(std::string name) { provider_name_ = std::move(name); }
  // Not owned. The connection clears this link when it is destroyed first.
  SDCOMConnection* RemoteServer() const { return remote_server_; }
  void SetRemoteServer(SDCOMConnection* connection);
  // The statement sent to providers that run the client's text. Setting it also updates Params
  // from its ":NAME" placeholders (TParams::UpdateFromSQL).
  const std::string& CommandText() const { return command_text_; }
  virtual void SetCommandText(std::string text);
  TParams& Params() { return params_; }
  const TParams& Params() const { return params_; }
  // Params().ParamByName.
  TParam& ParamByName(std::string_view name) { return params_.ParamByName(name); }

  // Opens an empty dataset whose columns are the persistent data fields (no provider needed).
  void CreateDataSet();
  // Removes every row (not logged). The dataset must be open.
  void EmptyDataSet();

  // Re-fetches from the provider with the current parameters. Raises EDatabaseError "Must apply
  // updates before refreshing data" when the log is not empty after BeforeRefresh ran. The
  // record with the same key (pfInKey fields) or else the same position stays current.
  void Refresh() override;

  // ---- Change log ------------------------------------------------------------------------
  // Rows inserted, modified or deleted and not yet applied.
  int ChangeCount() const;
  int ApplyUpdates(int MaxErrors = -1);
  // Undoes every change of the log (pending edits are cancelled first).
  void CancelUpdates();
  // Forgets the log: the rows keep their current values as if they had been read so.
  void MergeChangeLog();

  // The provider's data-request hook (AS_DataRequest).
  Variant DataRequest(const Variant& data);

  TReconcileErrorEvent OnReconcileError;
  TRemoteEvent BeforeApplyUpdates;
  TRemoteEvent AfterApplyUpdates;

 protected:
  TDataPacket FetchPacket() override;
  // The table the delta is written to ("" lets the provider decide).
  virtual std::string DeltaTableName() const { return std::string(); }
  // The connected server; connects a closed connection. EDatabaseError "No remote server" when
  // RemoteServer is not set, "Missing data provider or data packet" without ProviderName.
  IAppServer& Server();
  // When set, ApplyUpdates raises the first failure as EDatabaseError (with the server's
  // message) when no OnReconcileError handler is assigned, after the rows were left in the log;
  // and a failure of the call itself (EDatabaseError from the server) is a failure of every row
  // of the delta, reconciled as such (its message, no current values).
  bool raise_unreconciled_ = false;
  // Undoes the row's logged change (an inserted row disappears); the view is not rebuilt.
  void RevertRow(TRecordData& row);

 private:
  friend class SDCOMConnection;
  TDelta BuildDelta(std::vector<int64_t>& rowIds, std::vector<int>& columns) const;
  void CopyAssigned(const TApplyResult& result, const std::vector<int64_t>& rowIds);
  void MergeRows();

  std::string provider_name_;
  SDCOMConnection* remote_server_ = nullptr;
  std::string command_text_;
  TParams params_;
  bool creating_ = false;
};

// The host's client dataset: a streamed SQL text, the table written to, the audit flag and a
// company number; posted and deleted rows are applied to the provider at once.
//
// SQL: setting its text (SQL().SetText, Add ...) makes the command text SQL().Text() and updates
// Params from its placeholders (declared parameters keep their order and values; new names are
// appended in the order they appear). Setting CommandText sets the SQL text to it as well.
// After every Post and Delete that logged a change, ApplyUpdates runs (when the dataset has a
// provider). Failed rows go to OnReconcileError; without a handler the first failure is raised
// as EDatabaseError with the server's message (after AfterApplyUpdates), so a failed save never
// passes silently. A failure of the call itself (the server could not commit) counts as a
// failure of every row. A failed save stays visibly unsaved and is never sent by a later save of
// another record: a failed delete is undone (the record is back); a failed insert or change is
// back in edit with the person's values (unless the handler already put it there), and stays in
// the log only for that edit: posting it again retries it, cancelling it undoes it.
class SClientDataSet : public TClientDataSet {
 public:
  SClientDataSet();
  ~SClientDataSet() override;

  TStringList& SQL() { return sql_; }
  const TStringList& SQL() const { return sql_; }
  void SetCommandText(std::string text) override;

  const std::string& SMainTable() const { return main_table_; }
  void SetSMainTable(std::string table) { main_table_ = std::move(table); }
  // Kept for the server; the dataset does not act on it.
  bool SAuditFields() const { return audit_fields_; }
  void SetSAuditFields(bool on) { audit_fields_ = on; }
  int Company() const { return company_; }
  void SetCompany(int company) { company_ = company; }

 protected:
  std::string DeltaTableName() const override { return main_table_; }
  void AfterPostApply() override;
  void AfterDeleteApply() override;

 private:
  void SQLChanged();
  void ApplyOwnChanges();
  void EditCancelled() override;
  // After a failed apply of `logged` (the rows that were in the log): see the class comment.
  void KeepUnsaved(const std::vector<int64_t>& logged);

  std::vector<int64_t> unsaved_;  // failed rows kept in the log for the edit that retries them

  TStringList sql_;
  bool syncing_ = false;
  std::string main_table_;
  bool audit_fields_ = false;
  int company_ = 0;
};

}  // namespace zn
