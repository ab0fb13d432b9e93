#include "appserver/table_catalog.h"

#include <map>

#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

// A driver with any other name takes the PostgreSQL branch throughout.
bool IsSqlite(TDatabase& db) {
  return db.DriverName() == "SQLite";
}

// The name has to match the :TABLA placeholder in the queries. Blanks around the caller's table
// name are dropped.
std::vector<TParamValue> TableParam(const std::string& table) {
  TParamValue p;
  p.Name = "TABLA";
  p.DataType = TFieldType::ftString;
  p.Value = Variant(Trim(table));
  return {p};
}

// The table's name as SQLite stores it; empty when it is none of the application's tables.
std::string SqliteTableName(TDatabase& db, const std::string& table) {
  // In LIKE a bare underscore matches any character, so without the escape a table called
  // "sqlitedata" would be hidden along with the internal ones.
  TDbResult r = db.Query(
      "SELECT name FROM sqlite_master WHERE type = 'table' AND upper(name) = upper(:TABLA) "
      "AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'",
      TableParam(table));
  return r.Rows.empty() ? std::string() : r.Rows[0][0].AsString();
}

// The table's name as PostgreSQL stores it in the current schema; empty when there is none.
std::string PostgresTableName(TDatabase& db, const std::string& table) {
  // Quoted names let "Clientes" and "clientes" exist side by side. True sorts above false in
  // descending order, so the lower-case one wins.
  TDbResult r = db.Query(
      "SELECT c.relname FROM pg_catalog.pg_class c "
      "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
      "WHERE n.nspname = current_schema() AND c.relkind IN ('r', 'p') "
      "AND upper(c.relname) = upper(:TABLA) ORDER BY c.relname = lower(:TABLA) DESC LIMIT 1",
      TableParam(table));
  return r.Rows.empty() ? std::string() : r.Rows[0][0].AsString();
}

std::string StoredName(TDatabase& db, const std::string& table) {
  return IsSqlite(db) ? SqliteTableName(db, table) : PostgresTableName(db, table);
}

// The rows of `sql` (one parameter: the stored table name) as upper-cased texts.
std::vector<std::vector<std::string>> Texts(TDatabase& db, const char* sql,
                                            const std::string& stored) {
  std::vector<std::vector<std::string>> out;
  TDbResult r = db.Query(sql, TableParam(stored));
  for (const auto& row : r.Rows) {
    std::vector<std::string> line;
    for (const Variant& v : row) line.push_back(UpperCase(v.AsString()));
    out.push_back(std::move(line));
  }
  return out;
}

// Keys of PostgreSQL's pg_constraint of one kind ('p' or 'f'): name, column, referenced table.
constexpr const char* kPostgresKeys =
    "SELECT k.conname, a.attname, coalesce(r.relname, '') "
    "FROM pg_catalog.pg_constraint k "
    "JOIN pg_catalog.pg_class c ON c.oid = k.conrelid "
    "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
    "LEFT JOIN pg_catalog.pg_class r ON r.oid = k.confrelid "
    "CROSS JOIN LATERAL unnest(k.conkey) WITH ORDINALITY AS u(attnum, ord) "
    "JOIN pg_catalog.pg_attribute a ON a.attrelid = c.oid AND a.attnum = u.attnum "
    "WHERE n.nspname = current_schema() AND c.relname = :TABLA AND k.contype::text = :KIND "
    "ORDER BY k.conname, u.ord";

// Turns one row per key column into one entry per constraint. For a primary key the referenced
// table comes back as an empty text.
std::vector<TCatalogKey> PostgresKeys(TDatabase& db, const std::string& stored, const char* kind) {
  std::vector<TParamValue> params = TableParam(stored);
  TParamValue k;
  k.Name = "KIND";
  k.DataType = TFieldType::ftString;
  k.Value = Variant(std::string(kind));
  params.push_back(k);
  std::vector<TCatalogKey> keys;
  TDbResult r = db.Query(kPostgresKeys, params);
  for (const auto& row : r.Rows) {
    const std::string name = UpperCase(row[0].AsString());
    // Comparing with the last key is enough because the query sorts by constraint name. Rows
    // (FK_A, X), (FK_A, Y), (FK_B, Z) give FK_A with X and Y, then FK_B with Z.
    if (keys.empty() || keys.back().Name != name) {
      keys.push_back({name, {}, UpperCase(row[2].AsString())});
    }
    keys.back().Columns.push_back(UpperCase(row[1].AsString()));
  }
  return keys;
}

}  // namespace

TCatalogTable ReadTableColumns(TDatabase& Db, const std::string& Table) {
  TCatalogTable t;
  const std::string stored = StoredName(Db, Table);
  if (stored.empty()) return t;
  t.Found = true;
  t.Name = UpperCase(stored);
  const char* sql = IsSqlite(Db) ? "SELECT name FROM pragma_table_info(:TABLA) ORDER BY cid"
                                 : "SELECT a.attname FROM pg_catalog.pg_attribute a "
                                   "JOIN pg_catalog.pg_class c ON c.oid = a.attrelid "
                                   "JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace "
                                   "WHERE n.nspname = current_schema() AND c.relname = :TABLA "
                                   "AND a.attnum > 0 AND NOT a.attisdropped ORDER BY a.attnum";
  for (auto& row : Texts(Db, sql, stored)) t.Columns.push_back(row[0]);
  return t;
}

TCatalogKey ReadPrimaryKey(TDatabase& Db, const std::string& Table) {
  const std::string stored = StoredName(Db, Table);
  if (stored.empty()) return {};
  if (!IsSqlite(Db)) {
    std::vector<TCatalogKey> keys = PostgresKeys(Db, stored, "p");
    // A table has at most one primary key, so the first entry is the whole answer.
    return keys.empty() ? TCatalogKey() : keys.front();
  }
  TCatalogKey key;
  for (auto& row :
       Texts(Db, "SELECT name FROM pragma_table_info(:TABLA) WHERE pk > 0 ORDER BY pk", stored)) {
    key.Columns.push_back(row[0]);
  }
  // The name is built here: table "nm_incap" gives "PK_NM_INCAP".
  if (!key.Columns.empty()) key.Name = "PK_" + UpperCase(stored);
  return key;
}

std::vector<TCatalogKey> ReadForeignKeys(TDatabase& Db, const std::string& Table) {
  const std::string stored = StoredName(Db, Table);
  if (stored.empty()) return {};
  if (!IsSqlite(Db)) return PostgresKeys(Db, stored, "f");
  std::vector<TCatalogKey> keys;
  // Maps SQLite's key id to the position of that key in keys.
  std::map<std::string, size_t> byId;
  for (auto& row : Texts(Db,
                         "SELECT id, \"from\", \"table\" FROM pragma_foreign_key_list(:TABLA) "
                         "ORDER BY id, seq",
                         stored)) {
    // keys.size() is the position a new key is about to take, and emplace ignores it if the id is
    // already known. Ids 0, 0, 1 therefore give two keys, the first with two columns.
    auto [it, added] = byId.emplace(row[0], keys.size());
    if (added) keys.push_back({"FK_" + UpperCase(stored) + "_" + row[0], {}, row[2]});
    keys[it->second].Columns.push_back(row[1]);
  }
  return keys;
}

}  // namespace zn::appserver
