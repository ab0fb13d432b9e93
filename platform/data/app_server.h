// The application server as the client side sees it: records out, deltas in, members and
// properties called by name. The embedded server (appserver/) implements it in-process; a
// networked transport can stand behind the same interface without the module noticing.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "rtl/variant.h"

namespace zn {

// Field kinds that cross the wire. The client dataset maps them onto its field classes.
enum class TFieldType {
  ftUnknown,
  ftSmallint,   // 16-bit integer
  ftInteger,    // 32-bit integer
  ftLargeint,   // 64-bit integer
  ftFloat,      // double
  ftCurrency,   // double shown as money
  ftString,     // text of at most Size characters
  ftFixedChar,  // text padded to Size characters
  ftMemo,       // long text
  ftBlob,       // bytes, carried in a text Variant
  ftDateTime,   // TDateTime (days since 1899-12-30)
  ftBoolean,
};

// One column of a record packet.
struct TFieldDescriptor {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  int Size = 0;  // characters for text kinds, 0 otherwise
  bool Required = false;
};

// One value sent with a request. Name matches a ":NAME" placeholder of the statement, case
// insensitively; a statement that uses a name twice takes the same value both times.
struct TParamValue {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  Variant Value;
};

// Rows as read, in the order of Fields.
struct TDataPacket {
  std::vector<TFieldDescriptor> Fields;
  std::vector<std::vector<Variant>> Rows;
};

enum class TUpdateKind { ukModify, ukInsert, ukDelete };

// How the server may use a delta column (the provider flags of the client's fields).
struct TDeltaField {
  std::string Name;
  TFieldType DataType = TFieldType::ftUnknown;
  bool InWhere = true;   // compared with its old value to find the row again
  bool InUpdate = true;  // written by inserts and updates
  bool InKey = false;    // part of the row's key
};

// One changed row. OldValues holds the row as it was read (ukModify, ukDelete); NewValues holds
// the values to write (ukInsert: every column; ukModify: Unassigned means unchanged).
struct TDeltaRow {
  TUpdateKind Kind = TUpdateKind::ukModify;
  std::vector<Variant> OldValues;
  std::vector<Variant> NewValues;
};

struct TDelta {
  std::string TableName;  // the table the rows are written to
  std::vector<TDeltaField> Fields;
  std::vector<TDeltaRow> Rows;
};

// A row the server could not apply. CurrentValues is what the database holds now for that row
// (empty when the row is gone), in the order of the delta's fields.
struct TReconcileError {
  size_t RowIndex = 0;
  std::string Message;
  std::vector<Variant> CurrentValues;
};

// The outcome of one apply. The apply is one transaction: when Errors is not empty nothing was
// written. Assigned holds, per delta row, the values the server gave the row itself (a sequence
// number of a new row, for instance), to be copied into the client's row.
struct TApplyResult {
  std::vector<TReconcileError> Errors;
  std::vector<std::vector<std::pair<std::string, Variant>>> Assigned;
};

// The server's interface. Every call blocks until the server answers; a failure raises
// EDatabaseError carrying the server's text.
class IAppServer {
 public:
  virtual ~IAppServer() = default;

  // Runs the provider's statement: its own, or CommandText when the provider takes the client's.
  // Unknown provider, statement error, missing parameter: EDatabaseError.
  virtual TDataPacket AS_GetRecords(const std::string& ProviderName, const std::string& CommandText,
                                    const std::vector<TParamValue>& Params) = 0;

  // Applies a delta in one transaction with optimistic concurrency. A row changed or removed by
  // someone else since it was read comes back in Errors, and the transaction is rolled back.
  virtual TApplyResult AS_ApplyUpdates(const std::string& ProviderName, const TDelta& Delta) = 0;

  // The provider's data-request hook. A provider without one raises EDatabaseError.
  virtual Variant AS_DataRequest(const std::string& ProviderName, const Variant& Data) = 0;

  // Late-bound members. Args are passed by reference: a member may rewrite any of them.
  // An unknown member raises EDatabaseError.
  virtual Variant Invoke(const std::string& Member, std::vector<Variant>& Args) = 0;

  // Properties kept by the server (for the next apply, say). Unknown names raise EDatabaseError.
  virtual Variant GetProperty(const std::string& Name) = 0;
  virtual void SetProperty(const std::string& Name, const Variant& Value) = 0;
};

// Where a connection goes, as the session gives it.
struct TConnectionParams {
  std::string Protocol;  // "sqlite" (Alias = database file) or "postgres" (Server = conninfo)
  std::string Alias;
  std::string Server;
  std::string User;
  std::string Password;
};

using TAppServerFactory = std::function<std::unique_ptr<IAppServer>(const TConnectionParams&)>;

// Servers register themselves by protocol (case-insensitive); a later registration replaces an
// earlier one. CreateAppServer raises EDatabaseError for an unknown protocol and passes on the
// factory's errors (a refused login among them).
void RegisterAppServerFactory(const std::string& Protocol, TAppServerFactory Factory);
std::unique_ptr<IAppServer> CreateAppServer(const TConnectionParams& Params);

}  // namespace zn
