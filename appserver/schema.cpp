/*
 * Reads the schema text into table definitions and answers lookups on them. ParseSchema goes line
 * by line, keeping the table being read, and passes column lines to ParseColumn; it then adds
 * sequence and visibility settings that the SQL does not express. SchemaTables parses on its first
 * call and keeps the result, so pointers from FindTable stay valid while the program runs.
 */
#include "appserver/schema.h"

#include <cstdlib>

#include "rtl/sys_utils.h"

namespace zn::appserver {
namespace {

TColumnDef ParseColumn(const std::string& line) {
  // NAME TYPE[(n)] [NOT NULL]
  TColumnDef c;
  size_t sp = line.find(' ');
  c.Name = line.substr(0, sp);
  std::string rest = UpperCase(Trim(line.substr(sp + 1)));
  // Only the start is compared, so "DOUBLE PRECISION" matches DOUBLE. A type not listed stays
  // ftUnknown.
  if (rest.rfind("SMALLINT", 0) == 0) {
    c.Type = TFieldType::ftSmallint;
  } else if (rest.rfind("INTEGER", 0) == 0) {
    c.Type = TFieldType::ftInteger;
  } else if (rest.rfind("DOUBLE", 0) == 0) {
    c.Type = TFieldType::ftFloat;
  } else if (rest.rfind("TIMESTAMP", 0) == 0) {
    c.Type = TFieldType::ftDateTime;
  } else if (rest.rfind("VARCHAR", 0) == 0) {
    c.Type = TFieldType::ftString;
    // For "VARCHAR(40) NOT NULL" atoi starts at "40)" and stops at the bracket, giving 40.
    c.Size = std::atoi(rest.c_str() + rest.find('(') + 1);
  }
  c.NotNull = rest.find("NOT NULL") != std::string::npos;
  return c;
}

std::vector<std::string> SplitNames(const std::string& list) {
  std::vector<std::string> out;
  std::string cur;
  for (char ch : list) {
    if (ch == ',') {
      out.push_back(Trim(cur));
      cur.clear();
    } else {
      cur += ch;
    }
  }
  if (!Trim(cur).empty()) out.push_back(Trim(cur));
  return out;
}

// Depends on the layout of the text: one column per line, the key on a line of its own, and the
// closing bracket at the start of a line.
std::vector<TTableDef> ParseSchema(const std::string& text) {
  std::vector<TTableDef> tables;
  TTableDef* cur = nullptr;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t eol = text.find('\n', pos);
    if (eol == std::string::npos) eol = text.size();
    std::string line = Trim(text.substr(pos, eol - pos));
    pos = eol + 1;
    if (line.rfind("CREATE TABLE IF NOT EXISTS ", 0) == 0) {
      tables.emplace_back();
      // Growing the vector may move earlier tables, so the pointer is taken again after each
      // addition.
      cur = &tables.back();
      // 27 is the length of the prefix tested above; the name runs from there to the bracket.
      cur->Name = Trim(line.substr(27, line.find('(') - 27));
    } else if (cur && line.rfind(")", 0) == 0) {
      cur = nullptr;
    } else if (cur && line.rfind("PRIMARY KEY", 0) == 0) {
      size_t a = line.find('('), b = line.rfind(')');
      cur->Key = SplitNames(line.substr(a + 1, b - a - 1));
    } else if (cur && !line.empty()) {
      if (line.back() == ',') line.pop_back();
      cur->Columns.push_back(ParseColumn(line));
    }
  }
  for (TTableDef& t : tables) {
    if (t.Name == "NM_INCAP") {
      t.SequenceColumn = "RMT_INCA";
      t.SequenceGroup = {"COD_EMPR"};
    } else if (t.Name == "GN_ARCHI") {
      // Attachments are numbered per employee and program over all companies.
      t.SequenceColumn = "RMT_ARCH";
      t.SequenceGroup = {"COD_EMPL", "COD_PROG"};
    }
    t.Hidden = t.Name == kCredentialsTable;
  }
  return tables;
}

}  // namespace

const TColumnDef* TTableDef::FindColumn(const std::string& name) const {
  for (const TColumnDef& c : Columns) {
    if (SameText(c.Name, name)) return &c;
  }
  return nullptr;
}

const std::vector<TTableDef>& SchemaTables() {
  static const std::vector<TTableDef> tables = ParseSchema(kSchemaSql);
  return tables;
}

const TTableDef* FindTable(const std::string& name) {
  for (const TTableDef& t : SchemaTables()) {
    if (SameText(t.Name, name)) return &t;
  }
  return nullptr;
}

bool NamesCredentialsTable(const std::string& sql) {
  return ContainsText(sql, kCredentialsTable);
}

void CreateSchema(TDatabase& db) {
  db.ExecScript(kSchemaSql);
}

}  // namespace zn::appserver
