// What the database itself says of a table: its columns, primary key and foreign keys, read
// from the catalogue of the database the server uses (SQLite's table_info and
// foreign_key_list pragmas; PostgreSQL's pg_catalog, in the connection's current schema). Only
// the application's own tables are read: SQLite's internal tables and PostgreSQL's system
// schemas are never reached, and a table that does not exist reads as not found.
//
// Names come back upper-cased (PostgreSQL folds unquoted names to lower case, SQLite keeps them
// as created), so that both databases answer alike. Every value is bound as a parameter.
#pragma once

#include <string>
#include <vector>

#include "appserver/database.h"

namespace zn::appserver {

struct TCatalogTable {
  bool Found = false;
  std::string Name;                  // as the database reports it, upper-cased
  std::vector<std::string> Columns;  // in the table's order
};

struct TCatalogKey {
  std::string Name;  // the constraint's name (SQLite names none: "PK_<table>", "FK_<table>_<n>")
  std::vector<std::string> Columns;  // in key order
  std::string ReferenceTable;        // the referenced table of a foreign key
};

// The table's columns; Found false when there is no such table.
TCatalogTable ReadTableColumns(TDatabase& Db, const std::string& Table);
// The primary key (Name empty and no columns without one).
TCatalogKey ReadPrimaryKey(TDatabase& Db, const std::string& Table);
// The foreign keys, in the order the database lists them.
std::vector<TCatalogKey> ReadForeignKeys(TDatabase& Db, const std::string& Table);

}  // namespace zn::appserver
