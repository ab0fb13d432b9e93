/*
 * Keeps a dictionary of database tables with their fields, primary key and foreign keys, and
 * answers name lookups against it. Adding a table loads its description once, from the direct
 * connection's metadata when that is connected, else from the remote server; lookups never load,
 * so a table must be added before it can be found. Names are compared through KeyOf throughout,
 * which makes searches blind to case and surrounding spaces.
 */
#include "sqlanalysis/zdicc_tables.h"

#include <cctype>

#include "platform/data/connection.h"
#include "rtl/exceptions.h"

namespace zn::sqlp {

namespace {

// Gives the form used for storing and searching alike: " nm_incap " becomes "NM_INCAP".
std::string KeyOf(std::string_view name) {
  return UpperCase(Trim(name));
}

bool IsWordChar(char c) {
  // The cast matters: isalnum is undefined for negative char values, which accented letters can
  // produce.
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// The name holds "RMT_" (without case) at the start of a word.
bool IsRmtName(std::string_view name) {
  // Writing the bound as i + 4 avoids unsigned underflow on names shorter than four characters.
  // "RMT_EMPR" matches at 0 and "I.RMT_EMPR" at 2, but "COD_RMT_X" does not match, since the
  // underscore before RMT_ is a word character.
  for (size_t i = 0; i + 4 <= name.size(); ++i) {
    if ((i == 0 || !IsWordChar(name[i - 1])) && SameText(name.substr(i, 4), "RMT_")) return true;
  }
  return false;
}

// An absent column reads as an empty string, so callers cannot tell it from an empty value.
std::string Field(const TZDiccMetaRow& row, const char* column) {
  auto it = row.find(column);
  return it == row.end() ? std::string() : it->second;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Pairs and pair lists

void TZDiccTablePairStr::SetPair(std::string_view value) {
  // Key serves comparison, while Value keeps the spelling and spaces as given.
  Key = KeyOf(value);
  Value = std::string(value);
}

int TZDiccTablePairStrList::IndexOf(std::string_view fieldName) const {
  const std::string key = KeyOf(fieldName);
  for (size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].Key == key) return int(i);
  }
  return -1;
}

int TZDiccTablePairStrList::Add(std::string_view fieldName) {
  // A name already in the list is refused with -1 and the first spelling stays: after "Cod_Empr",
  // adding "COD_EMPR" changes nothing.
  if (Contains(fieldName)) return -1;
  items_.emplace_back(fieldName);
  return int(items_.size()) - 1;
}

std::string TZDiccTablePairStrList::Value(std::string_view fieldName) const {
  const int i = IndexOf(fieldName);
  return i < 0 ? std::string() : items_[size_t(i)].Value;
}

// ---------------------------------------------------------------------------------------------
// Constraints

std::string TZDiccTableConstraintItem::AsString() const {
  std::string out;
  for (const TZDiccTablePairStr& p : Fields.Items()) {
    if (!out.empty()) out += FieldsSeparator;
    out += Trim(p.Value);
  }
  return out;
}

TZDiccTableConstraintItem& TZDiccTableConstraintList::Add(std::string_view constraintName) {
  // try_emplace leaves an existing constraint untouched, so adding it again returns the same item
  // with its fields and first spelling.
  auto [it, added] = items_.try_emplace(KeyOf(constraintName));
  if (added) it->second.ConstraintName = std::string(constraintName);
  return it->second;
}

TZDiccTableConstraintItem& TZDiccTableConstraintList::Add(std::string_view constraintName,
                                                          std::string_view fieldName) {
  TZDiccTableConstraintItem& item = Add(constraintName);
  item.Fields.Add(Trim(fieldName));
  return item;
}

// LoadFromMetadata uses this to tell whether a column belongs to some foreign key.
bool TZDiccTableConstraintList::ContainsKeyWithField(std::string_view fieldName) const {
  const std::string field = Trim(fieldName);
  for (const auto& [key, item] : items_) {
    if (item.Fields.Contains(field)) return true;
  }
  return false;
}

const TZDiccTableConstraintItem* TZDiccTableConstraintList::Find(
    std::string_view constraintName) const {
  auto it = items_.find(KeyOf(constraintName));
  return it == items_.end() ? nullptr : &it->second;
}

// ---------------------------------------------------------------------------------------------
// Tables

bool TZDiccTableItem::ContainsFieldName(std::string_view fieldName) const {
  return TableFieldNames.Contains(Trim(fieldName));
}

std::string TZDiccTables::SchemaName() {
  // The name is cached after the first successful read; a blank result does not count as cached
  // and is queried again on the next call.
  if (!Trim(FSchemaName).empty()) return FSchemaName;
  if (FConnection && FConnection->Connected()) {
    FSchemaName = Trim(FConnection->FirstValue("SELECT NOM_SQUE FROM GN_PSEGU"));
    return FSchemaName;
  }
  return std::string();
}

const TZDiccTableItem* TZDiccTables::Find(std::string_view tableName) const {
  auto it = items_.find(KeyOf(tableName));
  return it == items_.end() ? nullptr : it->second.get();
}

void TZDiccTables::Add(std::string_view tableName) {
  const std::string key = KeyOf(tableName);
  // Blank names and known tables are ignored, so a table is not loaded twice.
  if (key.empty() || items_.count(key)) return;
  auto item = std::make_unique<TZDiccTableItem>();
  item->TableName = key;
  item->TableNameDB = key;
  if (FConnection && FConnection->Connected()) {
    LoadFromMetadata(*item, key);
  } else if (FDCOMConnection && FDCOMConnection->Connected()) {
    LoadFromServer(*item, key);
  }
  // Stored after loading: if the metadata read throws, the table stays absent and a later Add
  // tries again. A failed remote call does not throw, and with no connection nothing is loaded;
  // both store an item without fields.
  items_[key] = std::move(item);
}

// Fills in field names alone; keys and TableFieldRMT stay empty on this path.
void TZDiccTables::LoadFromServer(TZDiccTableItem& item, const std::string& key) {
  Variant out;
  std::string error;
  if (ExecRemoteFunctionTS(FDCOMConnection, "CamposTabla", VarArrayOf({Variant(key)}), out,
                           error) != 0) {
    return;
  }
  // The status text has already been stripped by ExecRemoteFunctionTS, so out[0] is the list of
  // field names.
  if (out.ArrayLength() == 0 || !out[0].IsArray()) return;
  for (const Variant& name : out[0].ArrayItems()) item.TableFieldNames.Add(VarToStr(name));
}

// Foreign keys are read before the primary key because the choice of TableFieldRMT checks
// TableFKList. One query object is reused, with Kind changed between steps.
void TZDiccTables::LoadFromMetadata(TZDiccTableItem& item, const std::string& key) {
  const std::string schema = SchemaName();
  TZDiccMetaQuery q;
  q.Object = key;
  if (!Trim(schema).empty()) {
    q.Schema = schema;
    q.BaseObject = schema + "." + Trim(key);
  } else {
    q.BaseObject = key;
  }
  const bool keys = FFetchOnAddOptions.Contains(zdFaoKeyFields);
  if (keys) {
    q.Kind = TZDiccMetaKind::ForeignKeys;
    for (const TZDiccMetaRow& fk : FConnection->Metadata(q)) {
      TZDiccTableConstraintItem& c = item.TableFKList.Add(Field(fk, "FKEY_NAME"));
      c.ReferenceTable = Field(fk, "PKEY_TABLE_NAME");
      TZDiccMetaQuery f{TZDiccMetaKind::ForeignKeyFields, Field(fk, "CATALOG_NAME"),
                        Field(fk, "SCHEMA_NAME"), Field(fk, "TABLE_NAME"), Field(fk, "FKEY_NAME")};
      for (const TZDiccMetaRow& col : FConnection->Metadata(f)) {
        c.Fields.Add(Trim(Field(col, "COLUMN_NAME")));
      }
    }
    q.Kind = TZDiccMetaKind::PrimaryKey;
    std::vector<TZDiccMetaRow> pk = FConnection->Metadata(q);
    // The first row names the key; its columns come from a second query.
    if (!pk.empty()) {
      TZDiccMetaQuery f{TZDiccMetaKind::PrimaryKeyFields, Field(pk[0], "CATALOG_NAME"),
                        Field(pk[0], "SCHEMA_NAME"), Field(pk[0], "TABLE_NAME"),
                        Field(pk[0], "INDEX_NAME")};
      item.TablePK.ConstraintName = Field(pk[0], "INDEX_NAME");
      for (const TZDiccMetaRow& col : FConnection->Metadata(f)) {
        const std::string column = Field(col, "COLUMN_NAME");
        item.TablePK.Fields.Add(Trim(column));
        // The first primary key column with an RMT_ name that is in no foreign key wins; later
        // ones do not replace it.
        if (Trim(item.TableFieldRMT).empty() && IsRmtName(column) &&
            !item.TableFKList.ContainsKeyWithField(column)) {
          item.TableFieldRMT = KeyOf(column);
        }
      }
    }
  }
  q.Kind = TZDiccMetaKind::TableFields;
  // The query is reused, so the base object of the key lookups is cleared; the table is now given
  // by Schema and Object.
  q.BaseObject.clear();
  std::vector<TZDiccMetaRow> columns = FConnection->Metadata(q);
  if (!columns.empty() && !Trim(Field(columns[0], "TABLE_NAME")).empty()) {
    // Takes the table name as the database reports it; without one, the upper-case key set by Add
    // remains.
    item.TableNameDB = Trim(Field(columns[0], "TABLE_NAME"));
  }
  for (const TZDiccMetaRow& col : columns) {
    const std::string column = Field(col, "COLUMN_NAME");
    if (item.TableFieldNames.Contains(column)) continue;
    if (FFetchOnAddOptions.Contains(zdFaoFields)) item.TableFieldNames.Add(KeyOf(column));
    // Fallback for a table whose primary key gave no fields: the first column with an RMT_ name is
    // taken.
    if (keys && item.TablePK.Fields.Count() == 0 && Trim(item.TableFieldRMT).empty() &&
        IsRmtName(column)) {
      item.TableFieldRMT = column;
    }
  }
}

// Records one field without loading anything. An entry created here counts as known, so a later
// Add of the table alone will not fetch its metadata.
void TZDiccTables::Add(std::string_view tableName, std::string_view fieldName) {
  const std::string key = KeyOf(tableName);
  auto& slot = items_[key];
  if (!slot) {
    slot = std::make_unique<TZDiccTableItem>();
    slot->TableName = key;
    slot->TableNameDB = key;
  }
  slot->TableFieldNames.Add(KeyOf(fieldName));
}

bool TZDiccTables::ContainsKeyValue(std::string_view tableName, std::string_view fieldName) const {
  const TZDiccTableItem* item = Find(tableName);
  return item && item->TableFieldNames.Contains(KeyOf(fieldName));
}

// Returns an empty string for an unknown table or field. The field keeps the caller's spelling:
// "cod_empr" in NM_INCAP gives "NM_INCAP.cod_empr" when completeField is true and TableNameDB is
// "NM_INCAP".
std::string TZDiccTables::getTableFieldName(std::string_view tableName, std::string_view fieldName,
                                            bool completeField) const {
  const TZDiccTableItem* item = Find(tableName);
  if (!item || !item->ContainsFieldName(fieldName)) return std::string();
  if (completeField && !Trim(item->TableNameDB).empty()) {
    return Trim(item->TableNameDB) + "." + std::string(fieldName);
  }
  return std::string(fieldName);
}

// Returns the server's own result code, or 1 when anything throws; exceptions derived from
// std::exception become text in pStError instead of reaching the caller.
int TZDiccTables::ExecRemoteFunctionTS(SDCOMConnection* dcomConn, const std::string& functionName,
                                       const Variant& pDataIn, Variant& pDataOut,
                                       std::string& pStError) {
  pDataOut = Variant();
  pStError.clear();
  try {
    std::vector<Variant> call{Variant(functionName)};
    if (pDataIn.IsArray()) {
      // The function name and its arguments form one flat array, such as ["CamposTabla",
      // "NM_INCAP"]; a pDataIn that is not an array is not sent.
      call.insert(call.end(), pDataIn.ArrayItems().begin(), pDataIn.ArrayItems().end());
    }
    // Thrown inside the try, so a null connection ends as result 1 with a message.
    if (!dcomConn) throw Exception("no hay conexión con el servidor");
    std::vector<Variant> args{Variant::Array(std::move(call)), Variant()};
    const int result = int(dcomConn->AppServer().Invoke("Generic", args).AsInteger());
    pDataOut = Variant::Array({});
    // The second argument carries the answer back. Its first element is the error text and the
    // rest becomes pDataOut: ["", names] gives an empty pStError and [names].
    const Variant& answer = args[1];
    if (answer.IsArray() && answer.ArrayLength() > 0) {
      pStError = VarToStr(answer[0]);
      if (answer.ArrayLength() > 1) {
        pDataOut = Variant::Array(
            std::vector<Variant>(answer.ArrayItems().begin() + 1, answer.ArrayItems().end()));
      }
    }
    return result;
  } catch (const std::exception& e) {
    // An error text already received from the server is kept rather than overwritten.
    if (Trim(pStError).empty()) {
      pStError =
          "Error al llamar la función remota " + QuotedStr(functionName) + "\r\nError: " + e.what();
    }
    return 1;
  }
}

}  // namespace zn::sqlp
