// The tables the server knows: the schema text (sql/schema_sql.cpp) read back into tables,
// columns and keys. Table and column names that reach statement text from outside (the delta's
// table and fields) must be found here first.
#pragma once

#include <string>
#include <vector>

#include "appserver/database.h"

namespace zn::appserver {

struct TColumnDef {
  std::string Name;  // as written in the schema (upper case)
  TFieldType Type = TFieldType::ftUnknown;
  int Size = 0;
  bool NotNull = false;
};

struct TTableDef {
  std::string Name;
  std::vector<TColumnDef> Columns;
  std::vector<std::string> Key;  // primary key columns in order
  // A number the server gives new rows: max + 1 within the rows that share SequenceGroup.
  std::string SequenceColumn;
  std::vector<std::string> SequenceGroup;
  bool Hidden = false;  // never returned by a provider, never written by an apply

  const TColumnDef* FindColumn(const std::string& name) const;  // case-insensitive
};

// The credentials table (user, salt, hash). No provider reads it and no client statement may
// name it.
inline constexpr const char* kCredentialsTable = "AS_CLAVE";

extern const char* const kSchemaSql;

// True when a statement text names the credentials table anywhere (any case).
bool NamesCredentialsTable(const std::string& sql);

const std::vector<TTableDef>& SchemaTables();
// The table of that name (case-insensitive), or nullptr.
const TTableDef* FindTable(const std::string& name);
// Creates every table that does not exist yet.
void CreateSchema(TDatabase& db);

}  // namespace zn::appserver
