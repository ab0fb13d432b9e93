// The table dictionary of the join analyser: for a table name it keeps the table's column
// names, its primary key, its foreign keys and its RMT column (the first key column named RMT_...
// outside any foreign key). A table is loaded on demand by Add: from the database's metadata
// through a metadata connection when one is connected, otherwise from the application server's
// remote function "CamposTabla" through the generic member "Generic" of the remote connection
// (columns only). Names are looked up as their key: trimmed and upper-cased.
//
// Ownership: the dictionary owns its entries, an entry its lists and constraints. The two
// connections are the caller's.
//
// Errors: metadata errors of the direct road leave Add as exceptions (the entry is then not
// stored); errors of the server road become a non-zero result of ExecRemoteFunctionTS, and Add
// then stores the entry without columns (isValid false). A table the database does not know
// gives an entry without columns.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "rtl/sys_utils.h"
#include "rtl/variant.h"

namespace zn {
class SDCOMConnection;
}

namespace zn::sqlp {

enum TZDiccFetchOnAddOption { zdFaoFields, zdFaoKeyFields };

// A set of fetch options.
class TZDiccFetchOnAddOptions {
 public:
  TZDiccFetchOnAddOptions(std::initializer_list<TZDiccFetchOnAddOption> options = {}) {
    for (TZDiccFetchOnAddOption o : options) bits_ |= 1u << o;
  }
  bool Contains(TZDiccFetchOnAddOption o) const { return (bits_ >> o) & 1u; }

 private:
  unsigned bits_ = 0;
};

// What a direct metadata connection answers (the metadata queries of a database connection).
enum class TZDiccMetaKind {
  ForeignKeys,
  ForeignKeyFields,
  PrimaryKey,
  PrimaryKeyFields,
  TableFields
};

struct TZDiccMetaQuery {
  TZDiccMetaKind Kind = TZDiccMetaKind::TableFields;
  std::string Catalog;
  std::string Schema;
  std::string BaseObject;  // the table (for the kinds that read a constraint's fields)
  std::string Object;      // the table, or the constraint whose fields are read
};

// One metadata row: column name (CATALOG_NAME, SCHEMA_NAME, TABLE_NAME, COLUMN_NAME, FKEY_NAME,
// PKEY_TABLE_NAME, INDEX_NAME) to its text.
using TZDiccMetaRow = std::map<std::string, std::string>;

class TZDiccConnection {
 public:
  virtual ~TZDiccConnection() = default;
  virtual bool Connected() const = 0;
  virtual std::vector<TZDiccMetaRow> Metadata(const TZDiccMetaQuery& query) = 0;
  // The first column of the first row of a query without parameters; empty without rows.
  virtual std::string FirstValue(const std::string& sql) = 0;
};

struct TZDiccTablePairStr {
  TZDiccTablePairStr() = default;
  explicit TZDiccTablePairStr(std::string_view value) {
    if (!Trim(value).empty()) SetPair(value);
  }
  void SetPair(std::string_view value);
  std::string Key;    // the name trimmed and upper-cased
  std::string Value;  // the name as given
};

class TZDiccTablePairStrList {
 public:
  // Appends a pair unless one has the name's key: its index, else -1.
  int Add(std::string_view fieldName);
  int IndexOf(std::string_view fieldName) const;
  bool Contains(std::string_view fieldName) const { return IndexOf(fieldName) != -1; }
  // The Value of the pair with the name's key; empty when none.
  std::string Value(std::string_view fieldName) const;
  int Count() const { return int(items_.size()); }
  const TZDiccTablePairStr& operator[](int i) const { return items_[size_t(i)]; }
  const std::vector<TZDiccTablePairStr>& Items() const { return items_; }

 private:
  std::vector<TZDiccTablePairStr> items_;
};

struct TZDiccTableConstraintItem {
  std::string ConstraintName;
  TZDiccTablePairStrList Fields;
  std::string ReferenceTable;  // the referenced table of a foreign key
  char FieldsSeparator = ';';
  // The trimmed values of the fields, separated by FieldsSeparator.
  std::string AsString() const;
};

// Constraints by key (the name trimmed and upper-cased), in key order.
class TZDiccTableConstraintList {
 public:
  // A new constraint under the name's key, unless one is there; the constraint.
  TZDiccTableConstraintItem& Add(std::string_view constraintName);
  // The constraint (made when missing) gains the field (trimmed) unless it has it.
  TZDiccTableConstraintItem& Add(std::string_view constraintName, std::string_view fieldName);
  // Some constraint's fields hold the field (trimmed).
  bool ContainsKeyWithField(std::string_view fieldName) const;
  const TZDiccTableConstraintItem* Find(std::string_view constraintName) const;
  int Count() const { return int(items_.size()); }
  const std::map<std::string, TZDiccTableConstraintItem>& Items() const { return items_; }

 private:
  std::map<std::string, TZDiccTableConstraintItem> items_;
};

class TZDiccTableItem {
 public:
  std::string TableName;
  std::string TableNameDB;  // the table's name as the database reports it
  TZDiccTablePairStrList TableFieldNames;
  TZDiccTableConstraintItem TablePK;
  TZDiccTableConstraintList TableFKList;
  std::string TableFieldRMT;
  // The table has at least one column.
  bool isValid() const { return TableFieldNames.Count() > 0; }
  bool ContainsFieldName(std::string_view fieldName) const;
};

class TZDiccTables {
 public:
  // `owner`: the object that owns the dictionary (the analyser frees only a dictionary it owns).
  explicit TZDiccTables(const void* owner = nullptr) : FOwner(owner) {}

  const void* Owner() const { return FOwner; }
  void SetOwner(const void* owner) { FOwner = owner; }
  TZDiccConnection* Connection() const { return FConnection; }
  void SetConnection(TZDiccConnection* connection) { FConnection = connection; }
  SDCOMConnection* DCOMConnection() const { return FDCOMConnection; }
  void SetDCOMConnection(SDCOMConnection* connection) { FDCOMConnection = connection; }
  const TZDiccFetchOnAddOptions& FetchOnAddOptions() const { return FFetchOnAddOptions; }
  void SetFetchOnAddOptions(TZDiccFetchOnAddOptions options) { FFetchOnAddOptions = options; }
  // The stored schema name; when blank and the connection is connected, the first value of
  // "SELECT NOM_SQUE FROM GN_PSEGU" (trimmed), which is then kept.
  std::string SchemaName();
  void SetSchemaName(std::string value) { FSchemaName = std::move(value); }

  // Loads a table (see the file comment); a blank name or a table already loaded does nothing.
  void Add(std::string_view tableName);
  // The table's entry (made with the key as its names when missing) gains the column unless it
  // has it. No database or server access.
  void Add(std::string_view tableName, std::string_view fieldName);
  void AddOrSetValue(std::string_view tableName, std::string_view fieldName) {
    Add(tableName, fieldName);
  }
  bool ContainsKeyValue(std::string_view tableName, std::string_view fieldName) const;
  // Empty unless the table's entry lists the column; then, with `completeField` and a database
  // name, "<TableNameDB>.<fieldName>", else `fieldName` as passed.
  std::string getTableFieldName(std::string_view tableName, std::string_view fieldName,
                                bool completeField) const;
  // The entry of a table (by its key), or nil.
  const TZDiccTableItem* Find(std::string_view tableName) const;
  int Count() const { return int(items_.size()); }

  // Calls the remote function through the server's member Generic with [name, inputs...]; its
  // answer is [error text, outputs...]: `pStError` gets the text, `pDataOut` the outputs from
  // index 0. The result is the member's (0 is success); a failure of the call itself gives 1 with
  // "Error al llamar la función remota '<name>'" CR LF "Error: <message>" (unless the server's
  // text was read already).
  static int ExecRemoteFunctionTS(SDCOMConnection* dcomConn, const std::string& functionName,
                                  const Variant& pDataIn, Variant& pDataOut, std::string& pStError);

 private:
  void LoadFromServer(TZDiccTableItem& item, const std::string& key);
  void LoadFromMetadata(TZDiccTableItem& item, const std::string& key);

  const void* FOwner;
  TZDiccConnection* FConnection = nullptr;
  std::string FSchemaName;
  TZDiccFetchOnAddOptions FFetchOnAddOptions{zdFaoFields};
  SDCOMConnection* FDCOMConnection = nullptr;
  std::map<std::string, std::unique_ptr<TZDiccTableItem>> items_;
};

}  // namespace zn::sqlp
