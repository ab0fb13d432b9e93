/*
 * Answers data-layer calls from in-memory tables, so a test can edit, apply and provoke failures
 * without a real server. A read copies out the matching rows, and an apply replays the client's
 * delta on a copy of the table. Row errors come back inside the result, while unknown providers
 * and the simulated lost connection are thrown. Calls leave their arguments in public fields for
 * the test to inspect, and other public fields set by the test steer the next answers. Table data
 * lives in the shared database, but recordings and faults belong to one server object.
 */
#include "tests/platform/data/fake_app_server.h"

#include <algorithm>

#include "rtl/exceptions.h"
#include "rtl/sys_utils.h"

namespace zn::testing {
namespace {

// Database equality: numbers by value, Null equals Null.
bool SameValue(const Variant& a, const Variant& b) {
  // Nulls are settled first, so a null never reaches AsFloat and cannot match a stored 0.
  if (a.IsNullOrEmpty() || b.IsNullOrEmpty()) return a.IsNullOrEmpty() && b.IsNullOrEmpty();
  // Dates join the numbers here, so a date of day 45000 equals the plain number 45000.0.
  if ((a.IsNumeric() || a.VarType() == TVarType::varDate) &&
      (b.IsNumeric() || b.VarType() == TVarType::varDate))
    return a.AsFloat() == b.AsFloat();
  return a.AsString() == b.AsString();
}

}  // namespace

int FakeTable::Column(const std::string& name) const {
  for (size_t i = 0; i < Columns.size(); ++i)
    if (SameText(Columns[i].Name, name)) return int(i);
  return -1;
}

FakeTable& FakeDatabase::Table(const std::string& name) {
  // An unknown name creates an empty table instead of failing. References into the map stay valid
  // when other tables are added.
  return Tables[UpperCase(name)];
}

const std::string& FakeAppServer::TableOf(const std::string& provider) const {
  auto it = db_->Providers.find(provider);
  if (it == db_->Providers.end()) throw EDatabaseError("Unknown provider '" + provider + "'");
  return it->second;
}

TDataPacket FakeAppServer::AS_GetRecords(const std::string& ProviderName,
                                         const std::string& CommandText,
                                         const std::vector<TParamValue>& Params) {
  // Recorded before the provider lookup, so a call that throws is still counted.
  ++GetRecordsCalls;
  LastCommandText = CommandText;
  LastParams = Params;
  FakeTable& t = db_->Table(TableOf(ProviderName));
  TDataPacket p;
  p.Fields = t.Columns;
  for (const auto& row : t.Rows) {
    bool keep = true;
    for (const TParamValue& prm : Params) {
      int c = t.Column(prm.Name);
      // A parameter that names no column, or whose value is Empty, filters nothing. A Null value
      // does filter: it keeps only rows where that column is null.
      if (c >= 0 && !prm.Value.IsEmpty() && !SameValue(row[size_t(c)], prm.Value)) keep = false;
    }
    if (keep) p.Rows.push_back(row);
  }
  return p;
}

TApplyResult FakeAppServer::AS_ApplyUpdates(const std::string& ProviderName, const TDelta& Delta) {
  Deltas.push_back(Delta);
  if (OnApply) OnApply();
  if (FailNextApply) {
    // Cleared before the throw, so a retry goes through. The failed delta has already been
    // recorded and OnApply has run.
    FailNextApply = false;
    throw EDatabaseError("connection to the database was lost");
  }
  FakeTable& real = db_->Table(Delta.TableName.empty() ? TableOf(ProviderName) : Delta.TableName);
  FakeTable t = real;  // the transaction's copy
  TApplyResult result;
  result.Assigned.resize(Delta.Rows.size());
  std::vector<int> cols;
  // Parallel to Delta.Fields; -1 marks a field the table does not have.
  for (const TDeltaField& f : Delta.Fields) cols.push_back(t.Column(f.Name));

  auto findRow = [&](const TDeltaRow& dr, bool byKey) -> int {
    for (size_t r = 0; r < t.Rows.size(); ++r) {
      bool match = true;
      // Without this flag, a delta with no field marked for the search would match the first row.
      bool anyKey = false;
      for (size_t i = 0; i < Delta.Fields.size(); ++i) {
        const TDeltaField& f = Delta.Fields[i];
        if (byKey ? !f.InKey : !f.InWhere) continue;
        anyKey = true;
        if (cols[i] < 0 || !SameValue(t.Rows[r][size_t(cols[i])], dr.OldValues[i])) match = false;
      }
      if (match && anyKey) return int(r);
    }
    return -1;
  };
  auto currentOf = [&](const TDeltaRow& dr) {
    std::vector<Variant> cur;
    int r = findRow(dr, true);
    if (r >= 0)
      for (int c : cols) cur.push_back(c >= 0 ? t.Rows[size_t(r)][size_t(c)] : Variant::Null());
    return cur;
  };

  // Later rows see what earlier ones did to the copy. An error skips only its own row, so one call
  // can report several.
  for (size_t i = 0; i < Delta.Rows.size(); ++i) {
    const TDeltaRow& dr = Delta.Rows[i];
    if (dr.Kind == TUpdateKind::ukInsert) {
      std::vector<Variant> row(t.Columns.size(), Variant::Null());
      for (size_t k = 0; k < cols.size(); ++k)
        if (cols[k] >= 0 && Delta.Fields[k].InUpdate) row[size_t(cols[k])] = dr.NewValues[k];
      if (!FailInsertColumn.empty()) {
        int c = t.Column(FailInsertColumn);
        if (c >= 0 && SameValue(row[size_t(c)], FailInsertValue)) {
          result.Errors.push_back({i, "insert refused by the database", {}});
          continue;
        }
      }
      if (!t.Sequence.empty()) {
        int c = t.Column(t.Sequence);
        if (row[size_t(c)].IsNullOrEmpty() || row[size_t(c)].AsFloat() == 0) {
          // Highest existing number plus one: 1, 2, 3 gives 4, and a second insert in the same
          // delta gets 5. An empty table starts at 1.
          int next = 0;
          for (const auto& r : t.Rows)
            if (!r[size_t(c)].IsNullOrEmpty()) next = std::max(next, r[size_t(c)].AsInteger());
          row[size_t(c)] = Variant(next + 1);
          result.Assigned[i].push_back({t.Sequence, Variant(next + 1)});
        }
      }
      t.Rows.push_back(std::move(row));
      continue;
    }
    int r = findRow(dr, false);
    if (r < 0) {
      result.Errors.push_back({i, "Record changed by another user", currentOf(dr)});
      continue;
    }
    if (dr.Kind == TUpdateKind::ukDelete) {
      t.Rows.erase(t.Rows.begin() + r);
      continue;
    }
    // An Empty new value means the field was not changed; Null is a real value and overwrites.
    for (size_t k = 0; k < cols.size(); ++k)
      if (cols[k] >= 0 && Delta.Fields[k].InUpdate && !dr.NewValues[k].IsEmpty())
        t.Rows[size_t(r)][size_t(cols[k])] = dr.NewValues[k];
  }
  if (result.Errors.empty()) real = std::move(t);
  return result;
}

Variant FakeAppServer::AS_DataRequest(const std::string& ProviderName, const Variant& Data) {
  // Called only for its exception on an unknown provider, before anything is recorded.
  TableOf(ProviderName);
  DataRequests.push_back(Data);
  return DataRequestAnswer;
}

Variant FakeAppServer::Invoke(const std::string& Member, std::vector<Variant>& Args) {
  if (SameText(Member, "BuscarFechaServidor")) return Variant::Date(46000.5);
  if (SameText(Member, "Duplicar")) {  // rewrites its arguments: each number doubled
    for (Variant& a : Args) a = Variant(a.AsFloat() * 2);
    return Variant(true);
  }
  throw EDatabaseError("Unknown member '" + Member + "'");
}

Variant FakeAppServer::GetProperty(const std::string& Name) {
  auto it = Properties.find(UpperCase(Name));
  if (it == Properties.end()) throw EDatabaseError("Unknown property '" + Name + "'");
  return it->second;
}

void FakeAppServer::SetProperty(const std::string& Name, const Variant& Value) {
  auto it = Properties.find(UpperCase(Name));
  // Assignment never creates a property, so a misspelled name fails here. Keys in Properties must
  // be upper case to be found.
  if (it == Properties.end()) throw EDatabaseError("Unknown property '" + Name + "'");
  it->second = Value;
}

}  // namespace zn::testing
