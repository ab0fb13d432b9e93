// An in-memory application server for the data layer's tests.
//
// Tables live in a FakeDatabase shared by every session made on it, so two connections can
// edit the same row. A provider maps to one table; AS_GetRecords returns its rows, keeping only
// those whose columns equal the parameters named like them. AS_ApplyUpdates works on a copy of
// the table and keeps it only when every row applied (one transaction): a modified or deleted
// row is found again by its InWhere columns and old values, otherwise it is a reconcile error
// carrying the row's current values (found by the InKey columns). A table may have a sequence
// column that the server fills for new rows arriving with 0 or null.
//
// Fault injection: FailNextApply makes the next AS_ApplyUpdates raise; FailInsertWhen makes an
// insert fail when a column holds a value.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/data/app_server.h"

namespace zn::testing {

struct FakeTable {
  std::vector<TFieldDescriptor> Columns;
  std::vector<std::vector<Variant>> Rows;
  std::string Sequence;  // column filled by the server for new rows, "" for none
  int Column(const std::string& name) const;
};

struct FakeDatabase {
  std::map<std::string, FakeTable> Tables;       // by upper-case name
  std::map<std::string, std::string> Providers;  // provider -> table
  FakeTable& Table(const std::string& name);
};

class FakeAppServer : public IAppServer {
 public:
  explicit FakeAppServer(std::shared_ptr<FakeDatabase> db) : db_(std::move(db)) {}

  TDataPacket AS_GetRecords(const std::string& ProviderName, const std::string& CommandText,
                            const std::vector<TParamValue>& Params) override;
  TApplyResult AS_ApplyUpdates(const std::string& ProviderName, const TDelta& Delta) override;
  Variant AS_DataRequest(const std::string& ProviderName, const Variant& Data) override;
  Variant Invoke(const std::string& Member, std::vector<Variant>& Args) override;
  Variant GetProperty(const std::string& Name) override;
  void SetProperty(const std::string& Name, const Variant& Value) override;

  // What the server saw.
  std::string LastCommandText;
  std::vector<TParamValue> LastParams;
  std::vector<TDelta> Deltas;
  std::vector<Variant> DataRequests;
  int GetRecordsCalls = 0;

  // Faults and answers.
  bool FailNextApply = false;
  std::string FailInsertColumn;
  Variant FailInsertValue;
  Variant DataRequestAnswer = Variant(std::string());
  std::map<std::string, Variant> Properties{{"CAMBIODATOS", Variant(false)},
                                            {"MODIFICAR", Variant(false)}};
  // Called inside AS_ApplyUpdates (to record the order of events).
  std::function<void()> OnApply;

 private:
  const std::string& TableOf(const std::string& provider) const;
  std::shared_ptr<FakeDatabase> db_;
};

}  // namespace zn::testing
